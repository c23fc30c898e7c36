#version 150
#extension GL_ARB_explicit_attrib_location : require
// Glowing points: part four's particle words and part six's strands. Each point arrives as
// (x, y, z, w) with w its brightness (0 dead or unborn, 1 full); "mvMat" takes it to view space,
// where the geometry stage grows it into a camera-facing square.

//<attributes>
layout(location = 0) in vec4 inPos;
//</attributes>

uniform mat4 mvMat;

out vec3 viewPoint;
out float brightness;

void main()
{
    viewPoint = (mvMat * vec4(inPos.xyz, 1.0)).xyz;
    brightness = inPos.w;
    gl_Position = vec4(viewPoint, 1.0);
}
