#version 150
// Grows each living point into a square facing the camera, "halfSize" view units from its centre
// to each side, so sprites keep their size in the scene at any window size. Dead points (w 0)
// make nothing, which spares the rasteriser most of a word that has blown away.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 pMat;
uniform float halfSize;

in vec3 viewPoint[];
in float brightness[];

out vec2 corner;
out float glow;

void main()
{
    if (!(brightness[0] > 0.0) || viewPoint[0].z >= 0.0)
        return;
    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        corner = corners[i];
        glow = min(brightness[0], 1.0);
        gl_Position = pMat * vec4(viewPoint[0] + vec3(corners[i] * halfSize, 0.0), 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
