#version 150
// A textured point faded by the strand's w.

uniform sampler2D TexStroke;

in vec2 uv;
in float fade;
out vec4 fragColor;

void main()
{
    vec4 texel = texture(TexStroke, uv);
    fragColor = vec4(texel.rgb, texel.a * fade);
}
