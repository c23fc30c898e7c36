#version 150
#extension GL_ARB_explicit_attrib_location : require
// Cel-shaded geometry with a baked lightmap: as celShading, plus the lightmap UV set.

//<attributes>
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec2 inUV0;
layout(location = 4) in vec3 inNormal;
layout(location = 6) in vec2 inUVLightMap;
//</attributes>

//<u>
uniform mat4 mvMat;
uniform mat4 mvpMat;
uniform mat3 nMat;
//</u>

out vec3 viewPosition;
out vec3 viewNormal;
out vec2 uv;
out vec2 uvLightMap;

void main()
{
    viewPosition = (mvMat * vec4(inPos, 1.0)).xyz;
    viewNormal = nMat * inNormal;
    // The mesh holds (u, -v), v counted from the image's bottom row; images are stored top row
    // first, so the texture's t is 1 - v.
    uv = vec2(inUV0.x, 1.0 + inUV0.y);
    uvLightMap = vec2(inUVLightMap.x, 1.0 + inUVLightMap.y);
    gl_Position = mvpMat * vec4(inPos, 1.0);
}
