#version 150
#extension GL_ARB_explicit_attrib_location : require
// Depth pre-pass: positions only, so the linked vertex buffer streams 12 bytes a vertex. Every
// part stores "mvpMat" before drawing with this program, some parts nothing else.

//<attributes>
layout(location = 0) in vec3 inPos;
//</attributes>

//<u>
uniform mat4 mvpMat;
//</u>

void main()
{
    gl_Position = mvpMat * vec4(inPos, 1.0);
}
