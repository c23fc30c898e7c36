#version 150
// A credits plate: a dark slab whose face burns in three layers, each revealed through the noise
// in Tex3 as its fade goes from 0 to 1. "fadeTwo" draws the outline layer (Tex1) in first,
// "fadeOne" the lettering in colour (Tex0), lit by "LightOne", and "fadeThree" adds the glow layer
// (Tex2) as light of its own, brighter than white for the tone mapping to roll off. A thin warm
// rim runs along the front of each reveal, like paper catching fire. With every fade at 0 the
// plate is bare.

struct Light {
    vec3 position;  // view-space direction towards the light
    vec3 color;     // colour times intensity
};

uniform sampler2D Tex0;
uniform sampler2D Tex1;
uniform sampler2D Tex2;
uniform sampler2D Tex3;
uniform Light LightOne;
uniform float matDiffuse;
uniform float fadeOne;
uniform float fadeTwo;
uniform float fadeThree;

in vec3 viewPosition;
in vec3 viewNormal;
in vec3 platePosition;
in vec3 plateNormal;
in vec2 uv;
out vec4 fragColor;

const vec3 kSlab = vec3(0.018, 0.022, 0.035);
const vec3 kNightFill = vec3(0.05, 0.065, 0.12);
const vec3 kEmber = vec3(1.0, 0.42, 0.08);
// Width of the soft band at the front of a reveal, in noise units.
const float kSoft = 0.06;

vec3 safeNormalize(vec3 v, vec3 fallback)
{
    float l = length(v);
    return l > 1e-8 ? v / l : fallback;
}

// How far a layer has come through at this noise value: 0 before its front, 1 behind it.
float reveal(float fade, float noise)
{
    float f = clamp(fade, 0.0, 1.0) * (1.0 + 2.0 * kSoft) - kSoft;
    return smoothstep(noise - kSoft, noise + kSoft, f);
}

// 1 on the front of a reveal, 0 away from it.
float rim(float shown)
{
    return clamp(shown * (1.0 - shown) * 4.0, 0.0, 1.0);
}

void main()
{
    vec3 n = safeNormalize(viewNormal, vec3(0.0, 0.0, 1.0));
    vec3 l = safeNormalize(LightOne.position, vec3(0.0, 0.0, 1.0));
    float lambert = max(dot(n, l), 0.0);
    vec3 lit = kNightFill + lambert * matDiffuse * LightOne.color;

    vec3 colour = kSlab * lit;

    // The layers belong to the plate's front face, not to its sides or its foot.
    float face = step(0.5, plateNormal.z) * step(0.0, platePosition.y);
    if (face > 0.0) {
        // Each layer reads the noise at its own offset so they do not burn in the same pattern.
        float noiseOne = texture(Tex3, uv).r;
        float noiseTwo = texture(Tex3, uv * 0.8 + vec2(0.37, 0.41)).r;
        float outline = reveal(fadeTwo, noiseTwo);
        float lettering = reveal(fadeOne, noiseOne);

        vec3 outlineLayer = texture(Tex1, uv).rgb;
        colour = mix(colour, outlineLayer * (0.35 + 0.65 * lit), outline);
        vec3 letterLayer = texture(Tex0, uv).rgb;
        colour = mix(colour, letterLayer * (0.3 + lit), lettering);
        // The outline's light ring stays round the letters once they are in.
        colour += max(outlineLayer - vec3(0.1), vec3(0.0)) * 0.35 * outline * lettering;

        colour += texture(Tex2, uv).rgb * clamp(fadeThree, 0.0, 4.0) * 2.5;
        colour += kEmber * 1.6 * max(rim(outline), rim(lettering));
    }
    fragColor = vec4(colour, 1.0);
}
