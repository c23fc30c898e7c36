#version 150
// Cel shading: the Lambert term of "LightOne" falls into four bands whose brightness the material
// gives (dgA darkest .. dgD brightest, lit quarters of the hemisphere), scaled by matDiffuse; a
// hard-edged highlight of matSpecular appears where the Blinn term passes one half
// (matShininess 0 turns it off). Band borders are smoothed over about a pixel so they do not
// shimmer. The result is linear HDR colour for the tone-mapping pass.

struct Light {
    vec3 position;  // view-space direction towards the light
    vec3 color;     // colour times intensity
};

uniform sampler2D Tex0;
uniform Light LightOne;
uniform float matDiffuse;
uniform vec3 matSpecular;
uniform float matShininess;
uniform float dgA;
uniform float dgB;
uniform float dgC;
uniform float dgD;

in vec3 viewPosition;
in vec3 viewNormal;
in vec2 uv;
out vec4 fragColor;

// Night fill that keeps the unlit side readable: the show's blue-black.
const vec3 kAmbient = vec3(0.035, 0.045, 0.085);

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
    vec3 l = safeNormalize(LightOne.position, vec3(0.0, 0.0, 1.0));

    float lambert = max(dot(n, l), 0.0);
    vec3 colour = albedo * (kAmbient + band(lambert) * matDiffuse * LightOne.color);

    if (matShininess > 0.0) {
        float blinn = pow(max(dot(n, safeNormalize(l + v, n)), 0.0), matShininess);
        float w = fwidth(blinn) + 1e-4;
        colour += matSpecular * LightOne.color * smoothstep(0.5 - w, 0.5 + w, blinn) * step(0.0, dot(n, l));
    }
    fragColor = vec4(colour * texel.a, texel.a);
}
