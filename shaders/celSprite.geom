#version 150
// One camera-facing quad per living particle. halfSize is the half size in scene units of a puff
// half way through its life; a fresh one (brightness near 1) starts at a third of that and an old
// one has swollen to twice that, as smoke does. Quads too small for a pixel are kept at about a pixel (invPMat gives the pixel
// footprint at the particle's distance) so far trails stay continuous.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 pMat;
uniform mat4 invPMat;
uniform float halfSize;

in vec3 viewCentre[];
in float brightness[];

out vec2 spriteUv;
out vec3 viewPosition;  // the quad's point in view space
flat out float life;
flat out float radius;  // the quad's half size in scene units

void main()
{
    float b = brightness[0];
    vec3 c = viewCentre[0];
    if (b <= 0.0 || c.z >= -1e-3)
        return;
    float size = max(halfSize, 0.0) * mix(2.0, 0.3, clamp(b, 0.0, 1.0));
    // Scene size of one unit of normalised device height at this distance.
    vec4 unit = invPMat * vec4(0.0, 1.0, -1.0, 1.0);
    float perNdc = abs(unit.y / unit.w) * -c.z;
    size = max(size, perNdc * 0.004);
    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        viewPosition = c + vec3(corners[i] * size, 0.0);
        gl_Position = pMat * vec4(viewPosition, 1.0);
        spriteUv = corners[i] * 0.5 + 0.5;
        life = b;
        radius = size;
        EmitVertex();
    }
    EndPrimitive();
}
