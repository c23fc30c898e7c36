#version 150
// The overlay's colour: the premultiplied frame times the colour correction, faded as a whole by
// "transparency" (0 leaves the target untouched under the (ONE, ONE_MINUS_SRC_ALPHA) blend, 1 lays
// the frame down as it is). Where a shift has moved the image off the quad, nothing is drawn.

uniform sampler2D TexStroke;
uniform vec3 colorCorrection;
uniform float transparency;

in vec2 imageCoord;
out vec4 fragColor;

void main()
{
    if (any(lessThan(imageCoord, vec2(0.0))) || any(greaterThan(imageCoord, vec2(1.0))))
        discard;
    vec4 texel = texture(TexStroke, imageCoord);
    float fade = clamp(transparency, 0.0, 1.0);
    fragColor = vec4(texel.rgb * max(colorCorrection, vec3(0.0)), texel.a) * fade;
}
