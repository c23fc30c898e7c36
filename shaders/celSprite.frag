#version 150
// A smoke sprite of the rocket trails, from the generated puff: "texTwo" holds its view-space
// normal and the hard mask, "texOne" its own shading and bulge. "LightOne" lights the normal in
// three cel bands against the blue night; a fresh particle burns hot orange at the exhaust and
// cools to grey smoke; the outline left by the mask's dilation becomes an ink rim. Alpha fades
// with the particle's life, so old smoke thins out when laid over the city.

struct Light {
    vec3 position;  // view-space direction towards the light
    vec3 color;     // colour times intensity
};

uniform sampler2D texOne;
uniform sampler2D texTwo;
uniform Light LightOne;

in vec2 spriteUv;
flat in float life;
out vec4 fragColor;

const vec3 kNight = vec3(0.10, 0.12, 0.20);
const vec3 kSmoke = vec3(0.62, 0.64, 0.70);
const vec3 kFire = vec3(1.0, 0.55, 0.15);
const vec3 kInk = vec3(0.08, 0.07, 0.09);

void main()
{
    vec4 normalMask = texture(texTwo, spriteUv);
    if (normalMask.a < 0.5)
        discard;
    vec4 own = texture(texOne, spriteUv);
    vec3 n = normalMask.rgb * 2.0 - 1.0;
    float l = length(n);
    n = l > 1e-3 ? n / l : vec3(0.0, 0.0, 1.0);
    float ll = length(LightOne.position);
    vec3 toLight = ll > 1e-6 ? LightOne.position / ll : vec3(0.0, 0.0, 1.0);
    float lambert = max(dot(n, toLight), 0.0);
    float band = lambert > 0.6 ? 1.0 : lambert > 0.25 ? 0.6 : 0.3;

    vec3 smoke = kSmoke * (kNight * 2.0 + band * LightOne.color * 0.8) * (0.7 + 0.3 * own.r);
    float heat = smoothstep(0.8, 0.97, life);
    vec3 colour = mix(smoke, kFire * (1.2 + 0.4 * band), heat);
    // The dilated border around the puff, and its steep outer slope, are the ink.
    float rim = 1.0 - smoothstep(0.04, 0.16, own.a);
    colour = mix(colour, kInk, rim * (1.0 - heat * 0.7));
    fragColor = vec4(colour, smoothstep(0.0, 0.35, life) * 0.92);
}
