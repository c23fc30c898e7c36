#version 150
#extension GL_ARB_explicit_attrib_location : require
// Soft-lit textured geometry (the opening's floor and paper cards): view-space position and
// normal for the fragment stage. Part one stores only these three matrices for its meshes.

//<attributes>
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec2 inUV0;
layout(location = 4) in vec3 inNormal;
//</attributes>

//<u>
uniform mat4 mvMat;
uniform mat4 mvpMat;
uniform mat3 nMat;
//</u>

out vec3 viewPosition;
out vec3 viewNormal;
out vec2 uv;

void main()
{
    viewPosition = (mvMat * vec4(inPos, 1.0)).xyz;
    viewNormal = nMat * inNormal;
    // The mesh holds (u, -v), v counted from the image's bottom row; images are stored top row
    // first, so the texture's t is 1 - v.
    uv = vec2(inUV0.x, 1.0 + inUV0.y);
    gl_Position = mvpMat * vec4(inPos, 1.0);
}
