#version 150
#extension GL_ARB_explicit_attrib_location : require
// Two images of the smoke puff for the trail sprites.
//   output 0: the puff's own cel shading under a fixed key light from the upper left (grey in
//             rgb) and in alpha how far the surface bulges towards the viewer (0 at the outline);
//   output 1: the view-space normal as colour (n * 0.5 + 0.5) and the puff's coverage in alpha,
//             which the set-up turns into a hard mask a little larger than the puff.
// The puff is drawn once with depth test and culling off, so the far side is dropped here: only
// faces turned towards the camera write. zNear keeps the bulge of surfaces at the camera finite.

uniform float zNear;

in vec3 viewNormal;
in float depth;
layout(location = 0) out vec4 shade;
layout(location = 1) out vec4 normalMask;

void main()
{
    if (!gl_FrontFacing)
        discard;
    float l = length(viewNormal);
    vec3 n = l > 1e-6 ? viewNormal / l : vec3(0.0, 0.0, 1.0);
    float key = max(dot(n, normalize(vec3(-0.5, 0.6, 0.65))), 0.0);
    float band = key > 0.66 ? 1.0 : key > 0.3 ? 0.72 : 0.45;
    float bulge = clamp(n.z, 0.0, 1.0) * (1.0 - clamp(depth - zNear, 0.0, 1.0) * 0.25);
    shade = vec4(vec3(band), max(bulge, 1.0 / 255.0));
    normalMask = vec4(n * 0.5 + 0.5, 1.0);
}
