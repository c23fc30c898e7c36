#version 150
// Soft diffuse light for paper: a wrapped Lambert term of "LightOne" (light bleeds a little past
// the terminator, as through thin paper) over a sky/ground fill. "cMat", the camera's view
// matrix, turns the normal back into the world so the fill comes from above: cool night blue from
// the sky, a warm bounce from below. Until "cMat" has been set (a fresh program holds zeros) the
// fill is the even mix of the two.

struct Light {
    vec3 position;  // view-space direction towards the light
    vec3 color;     // colour times intensity
};

uniform sampler2D Tex0;
uniform Light LightOne;
uniform mat4 cMat;
uniform float matDiffuse;

in vec3 viewPosition;
in vec3 viewNormal;
in vec2 uv;
out vec4 fragColor;

const vec3 kSky = vec3(0.05, 0.07, 0.14);
const vec3 kBounce = vec3(0.09, 0.06, 0.035);
// How far light wraps past the terminator.
const float kWrap = 0.3;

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
    vec3 l = safeNormalize(LightOne.position, vec3(0.0, 0.0, 1.0));

    float wrapped = max((dot(n, l) + kWrap) / (1.0 + kWrap), 0.0);
    // The view matrix is a rotation and a translation, so its transpose takes view-space
    // directions back to the world.
    float up = dot(transpose(mat3(cMat)) * n, vec3(0.0, 1.0, 0.0));
    vec3 fill = mix(kBounce, kSky, clamp(up * 0.5 + 0.5, 0.0, 1.0));

    vec3 colour = albedo * (fill + wrapped * matDiffuse * LightOne.color);
    fragColor = vec4(colour * texel.a, texel.a);
}
