#version 150
// Ink of one line quad: "edgeColour", antialiased across the line, tapering in the overhangs, and
// hidden where the scene's depth ("Depth", the depth of the framebuffer being drawn into) lies in
// front of the line's centre. The test compares eye distances, with "depthOffset" (in scene units)
// plus half a percent of the distance as tolerance, and takes the farthest of five samples round
// the centre so a line on the very edge of a shape is not lost to the pixel grid.

uniform sampler2D Depth;
uniform mat4 pMat;
uniform vec3 edgeColour;
uniform float depthOffset;

noperspective in vec2 stroke;
noperspective in vec2 centreNdc;
noperspective in float inverseDistance;
noperspective in float taper;
flat in float strength;
out vec4 fragColor;

// Eye distance of a window depth under the projection pMat.
float eyeDistance(float windowDepth)
{
    float ndc = windowDepth * 2.0 - 1.0;
    return pMat[3][2] / (ndc + pMat[2][2]);
}

void main()
{
    // Distance to the line's side in pixels: full ink half a pixel inside, none half a pixel out.
    float perPixel = max(fwidth(stroke.y), 1e-6);
    float coverage = clamp((1.0 - abs(stroke.y)) / perPixel + 0.5, 0.0, 1.0);
    if (taper > 0.0)
        coverage *= smoothstep(0.0, taper, stroke.x) * smoothstep(0.0, taper, 1.0 - stroke.x);

    ivec2 size = textureSize(Depth, 0);
    ivec2 centre = ivec2(floor((centreNdc * 0.5 + 0.5) * vec2(size)));
    float farthest = 0.0;
    const ivec2 taps[5] = ivec2[5](ivec2(0, 0), ivec2(1, 0), ivec2(-1, 0), ivec2(0, 1), ivec2(0, -1));
    for (int i = 0; i < 5; ++i) {
        ivec2 p = clamp(centre + taps[i], ivec2(0), size - 1);
        farthest = max(farthest, texelFetch(Depth, p, 0).r);
    }
    float line = 1.0 / max(inverseDistance, 1e-12);
    float scene = eyeDistance(farthest);
    if (line > scene + max(depthOffset, 0.0) + line * 0.005)
        discard;

    float alpha = clamp(strength, 0.0, 1.0) * coverage;
    if (alpha <= 0.0)
        discard;
    fragColor = vec4(edgeColour, alpha);
}
