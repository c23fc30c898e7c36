#version 150
// A spark: the sprite texture's shape in the show's hot accent, white-hot while young, cooling
// to deep orange as its life runs out, bright enough to bloom through the glow and tone mapping.

uniform sampler2D TexStroke;

in vec2 uv;
flat in float heat;
out vec4 fragColor;

const vec3 kHot = vec3(4.0, 3.2, 2.2);
const vec3 kCool = vec3(2.2, 0.55, 0.08);

void main()
{
    vec4 texel = texture(TexStroke, uv);
    // Only the core: the colour pass draws sparks unblended, so a soft rim would show as a hard
    // disc; the glow pass supplies the halo.
    if (texel.a <= 0.3)
        discard;
    vec3 tint = mix(kCool, kHot, heat * heat);
    vec3 colour = (texel.rgb / texel.a) * tint;
    fragColor = vec4(colour, texel.a * mix(0.5, 1.0, heat));
}
