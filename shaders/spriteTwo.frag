#version 150
// A sprite's colour, drawn straight onto the tone-mapped screen with (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA): the sprite texture's shape (unit 0, "TexStroke", its alpha mask
// premultiplied) in warm sodium light, white-hot while bright and cooling to orange as it fades.
// Each sprite is faint on its own; thousands of them on a word build up its glow.

uniform sampler2D TexStroke;

in vec2 corner;
in float glow;
out vec4 fragColor;

const vec3 kHot = vec3(1.0, 0.93, 0.78);
const vec3 kEmber = vec3(1.0, 0.45, 0.12);
// Opacity of one sprite at full brightness.
const float kOpacity = 0.55;

void main()
{
    vec4 texel = texture(TexStroke, corner * 0.5 + 0.5);
    // The mask's coverage, and a round falloff for textures without one.
    float shape = texel.a * (1.0 - smoothstep(0.6, 1.0, length(corner)));
    float alpha = shape * glow * kOpacity;
    if (alpha <= 0.004)
        discard;
    vec3 tint = mix(kEmber, kHot, smoothstep(0.2, 0.9, glow));
    float luminance = texel.a > 0.0 ? dot(texel.rgb / texel.a, vec3(0.3, 0.59, 0.11)) : 0.0;
    fragColor = vec4(tint * mix(0.6, 1.0, luminance), alpha);
}
