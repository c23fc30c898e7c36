#version 150
#extension GL_ARB_explicit_attrib_location : require
// Full-screen image overlay: the quad arrives in clip space with its texture coordinate in 0..1.
// divX and divY zoom the image about its centre (2 shows the middle half); moveX and moveY then
// pan the view over the image, in image widths and heights (x to the right, y upwards). A divisor
// of 0 (a missing track) leaves the size alone. The frames are stored top row first, so the
// image's v runs downwards.

//<attributes>
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec2 inUV0;
//</attributes>

uniform float moveX;
uniform float moveY;
uniform float divX;
uniform float divY;

out vec2 imageCoord;

void main()
{
    vec2 divisor = vec2(divX == 0.0 ? 1.0 : divX, divY == 0.0 ? 1.0 : divY);
    vec2 screen = vec2(inUV0.x, 1.0 - inUV0.y);
    imageCoord = (screen - 0.5) / divisor + 0.5 + vec2(moveX, -moveY);
    gl_Position = vec4(inPos, 1.0);
}
