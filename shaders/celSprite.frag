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
// A trail's sprites overlap hundreds deep and each fragment is shaded before its depth test, so
// the work per fragment is kept small: the per-sprite values come from the geometry stage, and the
// normal is compared with the band limits without being normalised.

struct Light {
    vec3 position;  // view-space direction towards the light
    vec3 color;     // colour times intensity
};

uniform sampler2D texOne;
uniform sampler2D texTwo;
uniform Light LightOne;

in vec2 spriteUv;
in vec2 surfaceZW;
flat in vec2 bulgeZW;
flat in vec3 toLight;
flat in float heat;
flat in float alpha;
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
    vec2 surface = surfaceZW + own.a * bulgeZW;
    gl_FragDepth = clamp(surface.x / surface.y * 0.5 + 0.5, 0.0, 1.0);

    // The filtered normal n is not of unit length: a limit L on the unit normal's cosine with the
    // light is d > L |n|, and on its y, y < -L |n|; both are compared squared.
    vec3 n = normalMask.rgb * 2.0 - 1.0;
    float nn = dot(n, n);
    if (!(nn > 1e-6)) {
        n = vec3(0.0, 0.0, 1.0);
        nn = 1.0;
    }
    float d = max(dot(n, toLight), 0.0);
    float band = d * d > 0.36 * nn ? 1.0 : d * d > 0.0625 * nn ? 0.6 : 0.25;
    float under = n.y < 0.0 && n.y * n.y > 0.1225 * nn ? 1.0 : 0.0;

    vec3 light = kNightFill + band * LightOne.color * 0.7 + under * kStreetGlow;
    vec3 smoke = kSmoke * light * (0.8 + 0.2 * own.r);
    vec3 colour = mix(smoke, kFire * (1.3 + 0.4 * band), heat);
    // Texels outside the puff itself are the dilated border.
    float rim = own.a < 0.5 / 255.0 ? 1.0 : 0.0;
    colour = mix(colour, kInk, rim * (1.0 - heat));
    fragColor = vec4(colour, alpha);
}
