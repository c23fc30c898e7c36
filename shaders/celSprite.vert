#version 150
#extension GL_ARB_explicit_attrib_location : require
// Trail particles as cel-shaded smoke sprites: this stage takes each particle (xyz position, w
// brightness, 0 for a dead or unborn particle) to view space with cMat; the geometry stage builds
// the camera-facing quad.

//<attributes>
layout(location = 0) in vec4 inPos;
//</attributes>

uniform mat4 cMat;

out vec3 viewCentre;
out float brightness;

void main()
{
    viewCentre = (cMat * vec4(inPos.xyz, 1.0)).xyz;
    brightness = inPos.w;
    gl_Position = vec4(viewCentre, 1.0);
}
