#version 150
#extension GL_ARB_explicit_attrib_location : require
// Trail particles as cel-shaded smoke sprites: this stage takes each particle (xyz position, w
// brightness, 0 for a dead or unborn particle) to view space with cMat and sizes its puff; the
// geometry stage builds the camera-facing quad. halfSize is the half size in scene units of
// a puff half way through its life; a fresh one (brightness near 1) starts at a third of that and
// an old one has swollen to twice that, as smoke does. Puffs too small for a pixel are kept at
// about a pixel (invPMat gives the pixel footprint at the particle's distance) so far trails stay
// continuous.
//
// A particle that cannot be seen (dead, so fully transparent, or at or behind the eye) is decided
// here: it gets a position outside the clip volume and a brightness of 0, and the geometry stage
// emits nothing for it, so it never reaches the rasteriser.

//<attributes>
layout(location = 0) in vec4 inPos;
//</attributes>

uniform mat4 cMat;
uniform mat4 invPMat;
uniform float halfSize;

out vec3 viewCentre;
out float brightness;
out float halfExtent;  // the quad's half size in scene units

void main()
{
    viewCentre = (cMat * vec4(inPos.xyz, 1.0)).xyz;
    bool seen = inPos.w > 0.0 && viewCentre.z < -1e-3;
    brightness = seen ? inPos.w : 0.0;
    gl_Position = seen ? vec4(viewCentre, 1.0) : vec4(0.0, 0.0, 2.0, 1.0);

    float size = max(halfSize, 0.0) * mix(2.0, 0.3, clamp(inPos.w, 0.0, 1.0));
    // Scene size of one unit of normalised device height at this distance.
    vec4 unit = invPMat * vec4(0.0, 1.0, -1.0, 1.0);
    float perNdc = abs(unit.y / unit.w) * -viewCentre.z;
    halfExtent = max(size, perNdc * 0.004);
}
