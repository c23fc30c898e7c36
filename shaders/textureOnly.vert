#version 150
#extension GL_ARB_explicit_attrib_location : require
// Unlit textured geometry: sky, ground, rockets, muzzle flashes, strand end pieces. Only "mvpMat"
// is declared: the muzzle flashes store nothing else.

//<attributes>
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec2 inUV0;
//</attributes>

//<u>
uniform mat4 mvpMat;
//</u>

out vec2 uv;

void main()
{
    // The mesh holds (u, -v), v counted from the image's bottom row; images are stored top row
    // first, so the texture's t is 1 - v.
    uv = vec2(inUV0.x, 1.0 + inUV0.y);
    gl_Position = mvpMat * vec4(inPos, 1.0);
    // The sky and the land round the city reach past the far plane of the wide shots: they are
    // pressed onto it instead of cut away, so no clear colour shows through at the horizon.
    gl_Position.z = min(gl_Position.z, gl_Position.w * 0.99999);
}
