#version 150
// Opens a spark into a quad of half side "halfSize" (scene units, taken at the spark's distance),
// stretched back along its screen-space motion into a short streak. Sparks whose life is spent
// shrink towards a third and vanish once it is gone; empty slots and sparks behind the eye are
// dropped.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

uniform mat4 mvpMat;
uniform float halfSize;

in vec4 clipPoint[];
in vec4 clipAhead[];
in float life[];

out vec2 uv;
flat out float heat;

void main()
{
    if (life[0] <= 0.0)
        return;
    vec4 c = clipPoint[0];
    vec4 a = clipAhead[0];
    if (c.w < 0.1 || a.w < 0.1)
        return;

    // Rows 0 and 1 of the view rotation are unit length, so these are the projection's x and y
    // scales; screen space with x scaled by the aspect keeps the sprite round and the streak true.
    float sx = length(vec3(mvpMat[0][0], mvpMat[1][0], mvpMat[2][0]));
    float sy = length(vec3(mvpMat[0][1], mvpMat[1][1], mvpMat[2][1]));
    vec2 toScreen = vec2(sy / max(sx, 1e-6), 1.0);

    float lived = clamp(life[0], 0.0, 1.0);
    float r = halfSize * mix(0.35, 1.0, lived) * sy / c.w;
    vec2 centre = (c.xy / c.w) * toScreen;
    vec2 motion = (a.xy / a.w) * toScreen - centre;
    float len = length(motion);
    vec2 along = len > 1e-6 ? motion / len : vec2(0.0, 1.0);
    // Across is along turned clockwise, so the strip winds counter-clockwise on screen and
    // survives back-face culling.
    vec2 across = vec2(along.y, -along.x);
    float tail = min(len * 2.5, r * 6.0);

    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        vec2 k = corners[i];
        vec2 offset = across * (k.x * r) + along * (k.y > 0.0 ? r : -(r + tail));
        gl_Position = vec4((centre + offset) / toScreen * c.w, c.z, c.w);
        uv = k * 0.5 + 0.5;
        heat = lived;
        EmitVertex();
    }
    EndPrimitive();
}
