/*
 * Both sides are checked against GL's largest texture side, which needs a current context. A zero
 * or negative side is refused too, so 0x512 fails as surely as 9000x10 does where the limit is
 * 8192.
 */
#include "render/ImageLimits.h"

#include <GL/glew.h>

int largestTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

std::string imageSizeProblem(int width, int height)
{
    const int largest = largestTextureSize();
    if (width > 0 && height > 0 && width <= largest && height <= largest)
        return std::string();
    return std::to_string(width) + "x" + std::to_string(height) + " pixels; the largest texture here is " +
           std::to_string(largest) + "x" + std::to_string(largest);
}
