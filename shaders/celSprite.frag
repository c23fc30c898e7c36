#version 150
// A smoke sprite of the rocket trails, from the generated puff: "texTwo" holds its view-space
// normal and the hard mask, "texOne" its own shading and bulge. "LightOne" lights the normal in
// three cel bands over a cool night fill, and the lit streets warm the underside; a fresh particle
// burns hot orange at the exhaust and cools to grey smoke. The thin border the mask's dilation
// leaves round the puff is the ink outline. Alpha fades with the particle's life, so old smoke
// thins out over the city.
//
// Each sprite writes the depth of the puff's surface (its bulge towards the viewer, scaled by the
// quad's half size), so the dense, overlapping sprites of a trail meet like lumps of one body of
// smoke instead of stacking flat cards: the ink shows on the trail's outline, not on every sprite.

struct Light {
    vec3 position;  // view-space direction towards the light
    vec3 color;     // colour times intensity
};

uniform sampler2D texOne;
uniform sampler2D texTwo;
uniform Light LightOne;
uniform mat4 pMat;

in vec2 spriteUv;
in vec3 viewPosition;
flat in float life;
flat in float radius;
out vec4 fragColor;

const vec3 kNightFill = vec3(0.30, 0.34, 0.46);
const vec3 kStreetGlow = vec3(0.55, 0.36, 0.16);
const vec3 kSmoke = vec3(0.78, 0.78, 0.80);
const vec3 kFire = vec3(1.0, 0.55, 0.15);
const vec3 kInk = vec3(0.10, 0.09, 0.11);

void main()
{
    vec4 normalMask = texture(texTwo, spriteUv);
    if (normalMask.a < 0.5)
        discard;
    vec4 own = texture(texOne, spriteUv);
    vec4 surface = pMat * vec4(viewPosition.xy, viewPosition.z + own.a * radius, 1.0);
    gl_FragDepth = clamp(surface.z / surface.w * 0.5 + 0.5, 0.0, 1.0);
    vec3 n = normalMask.rgb * 2.0 - 1.0;
    float l = length(n);
    n = l > 1e-3 ? n / l : vec3(0.0, 0.0, 1.0);
    float ll = length(LightOne.position);
    vec3 toLight = ll > 1e-6 ? LightOne.position / ll : vec3(0.0, 0.0, 1.0);
    float lambert = max(dot(n, toLight), 0.0);
    float band = lambert > 0.6 ? 1.0 : lambert > 0.25 ? 0.6 : 0.25;
    float under = n.y < -0.35 ? 1.0 : 0.0;

    vec3 light = kNightFill + band * LightOne.color * 0.7 + under * kStreetGlow;
    vec3 smoke = kSmoke * light * (0.8 + 0.2 * own.r);
    float heat = smoothstep(0.82, 0.97, life);
    vec3 colour = mix(smoke, kFire * (1.3 + 0.4 * band), heat);
    // Texels outside the puff itself are the dilated border.
    float rim = own.a < 0.5 / 255.0 ? 1.0 : 0.0;
    colour = mix(colour, kInk, rim * (1.0 - heat));
    fragColor = vec4(colour, smoothstep(0.0, 0.4, life) * 0.9);
}
