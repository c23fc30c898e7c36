#version 150
// The greetings' stage at night: a warm lamp stands behind the words ("LightOne": its position is
// the view-space point of the lamp, its colour the light's colour times intensity), its light
// falling off with distance into a pool on the stage and banded like cel shading (the material's
// dgA darkest .. dgD brightest, scaled by matDiffuse). The unlit side takes a blue night fill from
// the sky and a faint warm bounce from below, and grazing faces catch a cool rim so the stage's
// outline reads against the black. Linear HDR colour for the tone-mapping pass.

struct Light {
    vec3 position;  // view-space position of the lamp
    vec3 color;     // colour times intensity
};

uniform sampler2D Tex0;
uniform Light LightOne;
uniform float matDiffuse;
uniform float dgA;
uniform float dgB;
uniform float dgC;
uniform float dgD;

in vec3 viewPosition;
in vec3 viewNormal;
in vec3 worldNormal;
in vec2 uv;
out vec4 fragColor;

const vec3 kSky = vec3(0.04, 0.06, 0.13);
const vec3 kBounce = vec3(0.07, 0.045, 0.03);
const vec3 kRim = vec3(0.10, 0.16, 0.32);
// Distance (scene units) at which the lamp's light has fallen to half, and its strength there.
const float kReach = 55.0;
const float kLampPower = 7.0;

float band(float lambert)
{
    float w = fwidth(lambert) * 0.75 + 1e-4;
    float level = dgA;
    level = mix(level, dgB, smoothstep(0.25 - w, 0.25 + w, lambert));
    level = mix(level, dgC, smoothstep(0.50 - w, 0.50 + w, lambert));
    level = mix(level, dgD, smoothstep(0.75 - w, 0.75 + w, lambert));
    return level;
}

vec3 safeNormalize(vec3 v, vec3 fallback)
{
    float l = length(v);
    return l > 1e-8 ? v / l : fallback;
}

void main()
{
    vec4 texel = texture(Tex0, uv);
    vec3 albedo = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    vec3 n = safeNormalize(viewNormal, vec3(0.0, 0.0, 1.0));
    vec3 v = safeNormalize(-viewPosition, vec3(0.0, 0.0, 1.0));
    vec3 toLamp = LightOne.position - viewPosition;
    float distance = length(toLamp);
    vec3 l = safeNormalize(toLamp, vec3(0.0, 0.0, 1.0));

    float lambert = max(dot(n, l), 0.0);
    float ratio = distance / kReach;
    float pool = kLampPower / (1.0 + ratio * ratio);
    // Lit bands only where the lamp reaches; the darkest band is the fill's business.
    float lit = lambert > 0.0 ? band(lambert) : 0.0;

    float up = safeNormalize(worldNormal, vec3(0.0, 1.0, 0.0)).y;
    vec3 fill = mix(kBounce, kSky, clamp(up * 0.5 + 0.5, 0.0, 1.0));
    float rim = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), 3.0);

    vec3 colour = albedo * (fill + lit * matDiffuse * pool * LightOne.color) + kRim * rim;
    fragColor = vec4(colour * texel.a, texel.a);
}
