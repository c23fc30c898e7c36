#version 150
#extension GL_ARB_explicit_attrib_location : require
// The smoke puff, drawn once into the 64 x 64 sprite target: view-space normal and depth per
// texel for the two outputs of the fragment stage.

//<attributes>
layout(location = 0) in vec3 inPos;
layout(location = 4) in vec3 inNormal;
//</attributes>

//<u>
uniform mat4 mvpMat;
uniform mat3 nMat;
uniform float zFar;
//</u>

out vec3 viewNormal;
out float depth;

void main()
{
    viewNormal = nMat * inNormal;
    gl_Position = mvpMat * vec4(inPos, 1.0);
    // Window depth over the puff's own range: zFar is the depth the sprite is given.
    depth = clamp(gl_Position.w / 3.0 * zFar, 0.0, 1.0);
}
