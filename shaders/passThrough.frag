#version 150
// Copies the source colour as it is; blending, if any, is the caller's.

uniform sampler2D Color;

in vec2 texCoord;
out vec4 fragColor;

void main()
{
    fragColor = texture(Color, texCoord);
}
