#version 150
#extension GL_ARB_explicit_attrib_location : require
// Glowing points: part four's particle words and part six's strands. Each point arrives as
// (x, y, z, w) with w its brightness (0 dead or unborn, 1 full); "mvMat" takes it to view space
// and "pMat" to the screen, where it is drawn as a square sprite "halfSize" view units from its
// centre to each side. Point sizes are in pixels, which the shader cannot know the viewport for:
// sizes are worked out for a 720-line picture (the show's design size), so on a taller window the
// sprites are a little finer. Dead points are put outside the clip volume and cost nothing more.

//<attributes>
layout(location = 0) in vec4 inPos;
//</attributes>

uniform mat4 mvMat;
uniform mat4 pMat;
uniform float halfSize;

out float glow;

const float kDesignHeight = 720.0;
// Below a pixel a sprite would flicker between covering a pixel and missing it.
const float kMinSize = 1.0;
const float kMaxSize = 64.0;

void main()
{
    vec4 view = mvMat * vec4(inPos.xyz, 1.0);
    glow = clamp(inPos.w, 0.0, 1.0);
    if (!(inPos.w > 0.0) || view.z >= 0.0) {
        gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
        gl_PointSize = 1.0;
        return;
    }
    gl_Position = pMat * view;
    // pMat[1][1] is the cotangent of half the vertical field of view: one view unit at distance 1
    // spans pMat[1][1] half-heights of the picture.
    float size = 2.0 * halfSize * pMat[1][1] / -view.z * (0.5 * kDesignHeight);
    gl_PointSize = clamp(size, kMinSize, kMaxSize);
}
