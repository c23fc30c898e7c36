#version 150
// The texture as it is, faded by "transparency". Textures with an alpha mask arrive premultiplied;
// the colour is divided back out because the callers that blend use (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA), which would otherwise darken soft edges twice.

uniform sampler2D Tex0;
uniform float transparency;

in vec2 uv;
out vec4 fragColor;

void main()
{
    vec4 texel = texture(Tex0, uv);
    vec3 colour = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    fragColor = vec4(colour, texel.a * clamp(transparency, 0.0, 1.0));
}
