#version 150
// A sprite's colour, drawn straight onto the tone-mapped screen with (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA): warm sodium light, white-hot while bright and cooling to orange as it
// fades. Each sprite is faint on its own; thousands of them on a word build up its glow. The
// sprites are a few pixels across, too small for the sprite texture's shape to show, so the
// texture bound as "TexStroke" is not sampled: point-sprite coordinates cost a software
// rasteriser several times the plain points' price.

in float glow;
out vec4 fragColor;

const vec3 kHot = vec3(1.0, 0.93, 0.78);
const vec3 kEmber = vec3(1.0, 0.45, 0.12);
// Opacity of one sprite at full brightness.
const float kOpacity = 0.15;

void main()
{
    vec3 tint = mix(kEmber, kHot, smoothstep(0.2, 0.9, glow));
    fragColor = vec4(tint, glow * kOpacity);
}
