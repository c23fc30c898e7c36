#version 150
// One camera-facing quad per living particle. halfSize is the half size in scene units of an old
// puff; a fresh one (brightness near 1) starts at a third of that and swells as it fades, as
// smoke does. Quads too small for a pixel are kept at about a pixel (invPMat gives the pixel
// footprint at the particle's distance) so far trails stay continuous.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 pMat;
uniform mat4 invPMat;
uniform float halfSize;

in vec3 viewCentre[];
in float brightness[];

out vec2 spriteUv;
flat out float life;

void main()
{
    float b = brightness[0];
    vec3 c = viewCentre[0];
    if (b <= 0.0 || c.z >= -1e-3)
        return;
    float size = max(halfSize, 0.0) * mix(1.0, 0.35, clamp(b, 0.0, 1.0));
    // Scene size of one unit of normalised device height at this distance.
    vec4 unit = invPMat * vec4(0.0, 1.0, -1.0, 1.0);
    float perNdc = abs(unit.y / unit.w) * -c.z;
    size = max(size, perNdc * 0.004);
    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        gl_Position = pMat * vec4(c + vec3(corners[i] * size, 0.0), 1.0);
        spriteUv = corners[i] * 0.5 + 0.5;
        life = b;
        EmitVertex();
    }
    EndPrimitive();
}
