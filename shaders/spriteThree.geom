#version 150
// Opens a spark into the streak quad the vertex stage worked out; sparks it marked as not drawn
// (life below 0) are dropped.

layout(points) in;
layout(triangle_strip, max_vertices = 4) out;

in float life[];
in vec4 clipPoint[];
in vec2 screenCentre[];
in vec2 screenAlong[];
in float radius[];
in float tail[];
in vec2 toScreen[];

out vec2 uv;
flat out float heat;

void main()
{
    if (life[0] < 0.0)
        return;
    vec4 c = clipPoint[0];
    vec2 along = screenAlong[0];
    // Across is along turned clockwise, so the strip winds counter-clockwise on screen and
    // survives back-face culling.
    vec2 across = vec2(along.y, -along.x);
    float r = radius[0];

    const vec2 corners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
    for (int i = 0; i < 4; ++i) {
        vec2 k = corners[i];
        vec2 offset = across * (k.x * r) + along * (k.y > 0.0 ? r : -(r + tail[0]));
        gl_Position = vec4((screenCentre[0] + offset) / toScreen[0] * c.w, c.z, c.w);
        uv = k * 0.5 + 0.5;
        heat = life[0];
        EmitVertex();
    }
    EndPrimitive();
}
