#version 150
#extension GL_ARB_explicit_attrib_location : require
// Shared vertex stage of every full-screen pass: the quad arrives in clip space already
// (x, y in -1..1) with its texture coordinate in 0..1.

layout(location = 0) in vec3 inPos;
layout(location = 1) in vec2 inUV0;

out vec2 texCoord;

void main()
{
    texCoord = inUV0;
    gl_Position = vec4(inPos, 1.0);
}
