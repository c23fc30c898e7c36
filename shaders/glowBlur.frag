#version 150
// One direction of a separable Gaussian blur of the glow image: "Orientation" 0 blurs across, 1
// down. "BlurAmount" taps are spread "BlurScale" texels apart ("TexelSize" is one texel of the
// source); "BlurStrength" tightens the bell (0 wide, towards 1 narrow). The weights are normalised,
// so the blur spreads light without adding or losing any.

uniform sampler2D Color;
uniform vec2 TexelSize;
uniform int Orientation;
uniform int BlurAmount;
uniform float BlurScale;
uniform float BlurStrength;

in vec2 texCoord;
out vec4 fragColor;

void main()
{
    int taps = clamp(BlurAmount, 1, 64);
    float centre = float(taps - 1) * 0.5;
    float sigma = max(centre * (1.0 - clamp(BlurStrength, 0.0, 0.95)) * 0.8, 0.5);
    vec2 stride = (Orientation == 0 ? vec2(TexelSize.x, 0.0) : vec2(0.0, TexelSize.y)) * BlurScale;

    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = 0; i < taps; ++i) {
        float offset = float(i) - centre;
        float weight = exp(-(offset * offset) / (2.0 * sigma * sigma));
        sum += texture(Color, texCoord + stride * offset) * weight;
        total += weight;
    }
    fragColor = sum / total;
}
