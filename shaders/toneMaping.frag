#version 150
// Brings the high-dynamic-range colour pass to the screen: exposure, a filmic curve, display
// gamma, then the colour grade of the 3D look-up strip.
//
// The curve is the rational filmic form f(x) = x (a x + b) / (x (a x + c) + d): the quadratic
// terms make the shoulder (f tends to 1 for bright values, so nothing clips hard), d lifts the
// denominator near black and so shapes the toe, and b against c sets the slope through the
// mid-tones. With the show's values (2.5, 0.3, 0.5, 1.5) mid grey 0.18 maps to about 0.08 linear.
// averageLuminance is the exposure in stops, written every frame from the timeline.

uniform sampler2D Color;
uniform sampler3D Tex3D0;

layout(std140) uniform ToneMappingParams {
    float a;
    float b;
    float c;
    float d;
    float averageLuminance;
};

in vec2 texCoord;
out vec4 fragColor;

vec3 filmic(vec3 x)
{
    return (x * (a * x + b)) / (x * (a * x + c) + d);
}

void main()
{
    vec3 hdr = max(texture(Color, texCoord).rgb, vec3(0.0));
    vec3 exposed = hdr * exp2(averageLuminance);
    vec3 mapped = clamp(filmic(exposed), 0.0, 1.0);
    vec3 display = pow(mapped, vec3(1.0 / 2.2));
    // Sample texel centres of the 16^3 table: 0 and 1 land on the first and last entries.
    vec3 lutCoord = display * (15.0 / 16.0) + 0.5 / 16.0;
    fragColor = vec4(texture(Tex3D0, lutCoord).rgb, 1.0);
}
