#version 150
#extension GL_ARB_explicit_attrib_location : require
// Ink lines along creases and silhouettes, drawn from triangles with adjacency: this stage takes
// the corners to view and clip space (the geometry stage reads both); the geometry stage finds
// the edges and builds the line quads.

//<attributes>
layout(location = 0) in vec3 inPos;
//</attributes>

//<u>
uniform mat4 mvMat;
uniform mat4 pMat;
//</u>

out vec3 viewCorner;
out vec3 toEye;  // unit direction from the corner to the eye

void main()
{
    viewCorner = (mvMat * vec4(inPos, 1.0)).xyz;
    gl_Position = pMat * vec4(viewCorner, 1.0);
    toEye = normalize(-viewCorner);
}
