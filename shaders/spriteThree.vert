#version 150
#extension GL_ARB_explicit_attrib_location : require
// Sparks: points of position (x, y, z, packed state w) and velocity (x, y, z, launch speed). The
// state packs life, a second counter and a low byte as (life 65536 + counter 256 + low) / 2^24;
// life starts at 127 and falls with every 1/60 s step. Each spark becomes a quad of half side
// "halfSize" (scene units, taken at the spark's distance), stretched back along its screen-space
// motion so fast sparks streak; sparks whose life is spent shrink towards a third. This stage
// works the streak out; the geometry stage only places the quad's corners. The velocity's w
// (launch speed) is not needed.
//
// A spark that cannot be seen (an empty slot, w exactly 0 at the origin; a spent life; either end
// of its streak at or behind the eye) is decided here: it gets a position outside the clip volume
// and a life of -1, and the geometry stage emits nothing for it, so it never reaches the rasteriser.

//<attributes>
layout(location = 0) in vec4 inPoint;
layout(location = 1) in vec4 inVelocity;
//</attributes>

uniform mat4 mvpMat;
uniform float halfSize;

out float life;         // 0..1 of the spark's life left; -1 when it is not drawn
out vec4 clipPoint;     // the spark in clip space
out vec2 screenCentre;  // the spark on screen, x scaled by the aspect
out vec2 screenAlong;   // unit direction of its motion on screen
out float radius;       // half side of the quad on screen
out float tail;         // how far the streak reaches back
out vec2 toScreen;      // normalised device units to the screen units above

void main()
{
    float lifeBytes = inPoint.w * 256.0;
    float lived = floor(lifeBytes) / 127.0;
    vec4 c = mvpMat * vec4(inPoint.xyz, 1.0);
    // Where the spark will be 1/60 s later: the streak's other end.
    vec4 a = mvpMat * vec4(inPoint.xyz + inVelocity.xyz * (1.0 / 60.0), 1.0);
    clipPoint = c;
    bool seen = inPoint.w != 0.0 && lived > 0.0 && c.w >= 0.1 && a.w >= 0.1;
    life = seen ? clamp(lived, 0.0, 1.0) : -1.0;
    gl_Position = seen ? c : vec4(0.0, 0.0, 2.0, 1.0);

    // Rows 0 and 1 of the view rotation are unit length, so these are the projection's x and y
    // scales; screen space with x scaled by the aspect keeps the sprite round and the streak true.
    float sx = length(vec3(mvpMat[0][0], mvpMat[1][0], mvpMat[2][0]));
    float sy = length(vec3(mvpMat[0][1], mvpMat[1][1], mvpMat[2][1]));
    toScreen = vec2(sy / max(sx, 1e-6), 1.0);

    radius = halfSize * mix(0.35, 1.0, clamp(lived, 0.0, 1.0)) * sy / c.w;
    screenCentre = (c.xy / c.w) * toScreen;
    vec2 motion = (a.xy / a.w) * toScreen - screenCentre;
    float len = length(motion);
    screenAlong = len > 1e-6 ? motion / len : vec2(0.0, 1.0);
    tail = min(len * 2.5, radius * 6.0);
}
