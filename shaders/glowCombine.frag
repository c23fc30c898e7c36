#version 150
// Lays the blurred glow ("Color", half size, scaled up by the sampler) over the colour pass
// ("ColorTwo"), both linear HDR, before tone mapping. "BlendMode" 0 adds the glow as light; any
// other mode screens it, which never pushes a pixel past the brighter of the two.

uniform sampler2D Color;
uniform sampler2D ColorTwo;
uniform int BlendMode;

in vec2 texCoord;
out vec4 fragColor;

// The glow's weight against the scene it came from.
const float kGlowGain = 1.0;

void main()
{
    vec3 glow = max(texture(Color, texCoord).rgb, vec3(0.0)) * kGlowGain;
    vec3 scene = max(texture(ColorTwo, texCoord).rgb, vec3(0.0));
    vec3 colour = BlendMode == 0 ? scene + glow : scene + glow - scene * min(glow, vec3(1.0));
    fragColor = vec4(colour, 1.0);
}
