#version 150
#extension GL_ARB_explicit_attrib_location : require
// The strands' own sprite program: points of (x, y, z, w) in view space, w fading the sprite.
// The show draws its strands with spriteTwo; this program only has to build. A point with w of
// 0 or less (fully transparent) or at or behind the eye is put outside the clip volume.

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
    bool seen = inPoint.w > 0.0 && view.z < 0.0;
    gl_Position = seen ? pMat * view : vec4(0.0, 0.0, 2.0, 1.0);
    gl_PointSize = max(halfSize, 1.0);
    uv = vec2(0.5);
    fade = clamp(inPoint.w, 0.0, 1.0);
}
