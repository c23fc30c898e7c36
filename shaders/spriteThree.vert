#version 150
#extension GL_ARB_explicit_attrib_location : require
// Sparks: points of position (x, y, z, packed state w) and velocity (x, y, z, launch speed). The
// state packs life, a second counter and a low byte as (life 65536 + counter 256 + low) / 2^24;
// life starts at 127 and falls with every 1/60 s step. An empty slot has w exactly 0 and lies at
// the origin: it is dropped. The geometry stage stretches each spark along its screen-space motion
// so fast sparks streak; the velocity's w (launch speed) is not needed for that.

//<attributes>
layout(location = 0) in vec4 inPoint;
layout(location = 1) in vec4 inVelocity;
//</attributes>

uniform mat4 mvpMat;

out vec4 clipPoint;
out vec4 clipAhead;
out float life;

void main()
{
    float lifeBytes = inPoint.w * 256.0;
    life = floor(lifeBytes) / 127.0;
    clipPoint = mvpMat * vec4(inPoint.xyz, 1.0);
    // Where the spark will be 1/60 s later: the streak's other end.
    clipAhead = mvpMat * vec4(inPoint.xyz + inVelocity.xyz * (1.0 / 60.0), 1.0);
    gl_Position = clipPoint;
    if (inPoint.w == 0.0)
        life = -1.0;
}
