#version 150
// One camera-facing quad per particle that can be seen, of the half size the vertex stage gave it.
// The generated puff and its mask fill only the middle of the sprite image (the part two test
// checks that its mask lies inside the middle three quarters), so the quad covers just that middle
// part, with the image coordinates it has there: every pixel outside it would be discarded by the
// mask anyway, and the rasteriser never sees them.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 pMat;

in vec3 viewCentre[];
in float brightness[];
in float halfExtent[];

out vec2 spriteUv;
out vec3 viewPosition;  // the quad's point in view space
flat out float life;
flat out float radius;  // the quad's half size in scene units

void main()
{
    // The vertex stage gave every particle that cannot be seen a brightness of 0.
    float b = brightness[0];
    if (!(b > 0.0))
        return;
    vec3 c = viewCentre[0];
    float size = halfExtent[0];
    // Share of the sprite image, about its centre, that the quad covers.
    const float kCovered = 0.75;
    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        vec2 corner = corners[i] * kCovered;
        viewPosition = c + vec3(corner * size, 0.0);
        gl_Position = pMat * vec4(viewPosition, 1.0);
        spriteUv = corner * 0.5 + 0.5;
        life = b;
        radius = size;
        EmitVertex();
    }
    EndPrimitive();
}
