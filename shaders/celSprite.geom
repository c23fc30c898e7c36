#version 150
// One camera-facing quad per particle that can be seen, of the half size the vertex stage gave it,
// with what stays the same over the whole sprite worked out once here rather than in each of its
// fragments: the direction to the light, how hot the particle burns, its alpha, and how the clip
// z and w of a point grow as the puff bulges towards the viewer.
//
// The generated puff and its mask fill only the middle of the sprite image (the part two test
// checks that its mask lies inside texels 9 to 52 across and 11 to 52 down), so the quad covers
// just that rectangle, with the image coordinates it has there: every pixel outside it would be
// discarded by the mask anyway, and the rasteriser never sees them. The smoke is drawn with its
// surface depth, so every fragment is shaded before its depth test: fewer of them is the saving.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

struct Light {
    vec3 position;  // view-space direction towards the light
    vec3 color;     // colour times intensity
};

uniform mat4 pMat;
uniform Light LightOne;

in vec3 viewCentre[];
in float brightness[];
in float halfExtent[];

out vec2 spriteUv;
out vec2 surfaceZW;     // clip z and w of the quad's point
flat out vec2 bulgeZW;  // clip z and w added by a full bulge (the quad's half size towards the eye)
flat out vec3 toLight;  // unit view-space direction towards the light
flat out float heat;    // 1 for a fresh particle burning at the exhaust, 0 once it is smoke
flat out float alpha;   // the smoke thins out with the particle's life

void main()
{
    // The vertex stage gave every particle that cannot be seen a brightness of 0.
    float b = brightness[0];
    if (!(b > 0.0))
        return;
    vec3 c = viewCentre[0];
    float size = halfExtent[0];
    // The covered rectangle of the sprite image, -1 to 1 across its whole width and height.
    const vec2 kLow = vec2(-0.71875, -0.65625);
    const vec2 kHigh = vec2(0.65625, 0.65625);
    const vec2 corners[4] = vec2[4](kLow, vec2(kHigh.x, kLow.y), vec2(kLow.x, kHigh.y), kHigh);
    float ll = length(LightOne.position);
    vec3 light = ll > 1e-6 ? LightOne.position / ll : vec3(0.0, 0.0, 1.0);
    float hot = smoothstep(0.82, 0.97, b);
    float thin = smoothstep(0.0, 0.4, b) * 0.9;
    vec2 bulge = vec2(pMat[2][2], pMat[2][3]) * size;
    for (int i = 0; i < 4; ++i) {
        vec2 corner = corners[i];
        vec4 clip = pMat * vec4(c + vec3(corner * size, 0.0), 1.0);
        gl_Position = clip;
        surfaceZW = clip.zw;
        spriteUv = corner * 0.5 + 0.5;
        bulgeZW = bulge;
        toLight = light;
        heat = hot;
        alpha = thin;
        EmitVertex();
    }
    EndPrimitive();
}
