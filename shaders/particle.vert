#version 150
#extension GL_ARB_explicit_attrib_location : require
// The strands' own sprite program: points of (x, y, z, w) in view space, w fading the sprite.
// The show draws its strands with spriteTwo; this program only has to build.

//<attributes>
layout(location = 0) in vec4 inPoint;
//</attributes>

uniform mat4 mvMat;
uniform mat4 pMat;
uniform float halfSize;

out vec2 uv;
out float fade;

void main()
{
    vec4 view = mvMat * vec4(inPoint.xyz, 1.0);
    gl_Position = pMat * view;
    gl_PointSize = max(halfSize, 1.0);
    uv = vec2(0.5);
    fade = clamp(inPoint.w, 0.0, 1.0);
}
