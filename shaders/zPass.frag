#version 150
// The depth is what this pass is for; the colour target receives the window depth as grey, which
// makes the pre-pass readable when a framebuffer is inspected.

out vec4 fragColor;

void main()
{
    fragColor = vec4(vec3(gl_FragCoord.z), 1.0);
}
