/*
 * Makes the framebuffer and binds it, so that every attach call in the loop lands on it. For each
 * descriptor it then makes a linearly filtered 2D texture of the divided size, allocates its
 * storage without uploading data, attaches it at a colour point or at the depth-stencil point, and
 * records what was made in attachments, in the same order as the descriptors.
 */
#include "render/FrameBuffer.h"

#include "core/FloatToInt.h"
#include "core/Log.h"

#include <GL/glew.h>

// The result is truncated, not rounded: 720 / 0.5 gives 1440, and 100 / 3 gives 33 from 33.33.
int dividedSize(int size, float divisor)
{
    return truncateToInt(static_cast<float>(size) / divisor);
}

void FrameBuffer::create(const std::string& fboName, float divisor, const std::vector<FboAttachmentDesc>& descriptors)
{
    infoLog << "Trying to create FBO " << fboName << std::endl;
    name = fboName;
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    if (glewIsSupported("glGenFramebuffers"))
        infoLog << "glGenFramebuffers supported" << std::endl;
    infoLog << "Got FBO handle: " << id << std::endl;
    if (glewIsSupported("glBindFramebuffer"))
        infoLog << "glBindFramebuffer supported" << std::endl;
    // The framebuffer is bound before the loop because glFramebufferTexture2D on GL_FRAMEBUFFER
    // acts on whichever framebuffer is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, id);
    fbo = id;
    infoLog << "Created FBO \"" << fboName << "\" with attachments:" << std::endl;

    for (const FboAttachmentDesc& desc : descriptors) {
        if (desc.kind != COLOR8 && desc.kind != COLOR16 && desc.kind != DEPTH)
            errorLog << "Unsupported FBO attachment" << std::endl;
        glGetError();  // older errors must not count against this attachment
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const int w = dividedSize(desc.width, divisor);
        const int h = dividedSize(desc.height, divisor);
        // The pointer is null, so no pixels are read. The format and type arguments only describe
        // that absent upload, which is why COLOR16 can pair a half-float internal format with
        // GL_UNSIGNED_BYTE.
        if (desc.kind == COLOR8)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else if (desc.kind == COLOR16)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
        glGetError();  // an allocation error does not stop creation

        const bool colour = desc.kind != DEPTH;
        // A colour attachment takes GL_COLOR_ATTACHMENT0 plus its index, so colourIndex 2 attaches
        // at GL_COLOR_ATTACHMENT2. Depth takes the combined depth-stencil point, which matches the
        // GL_DEPTH24_STENCIL8 storage.
        const GLenum point = colour ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(desc.colourIndex)
                                    : GL_DEPTH_STENCIL_ATTACHMENT;
        glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, texture, 0);
        // The allocation's error was cleared just above, so only an error raised by the attach
        // itself is reported here.
        if (glGetError() != GL_NO_ERROR)
            errorLog << (colour ? "Unable to attach color in FBO " : "Unable to attach depth in FBO ") << fboName
                     << std::endl;
        // The recorded width and height are the divided ones, the texture's real size.
        attachments.push_back({desc.kind, colour ? desc.colourIndex : -1, texture, w, h});
        infoLog << (desc.kind == COLOR8 ? " COLOR8 " : desc.kind == COLOR16 ? " COLOR16 " : " DEPTH ") << std::endl;
    }
    infoLog << "" << std::endl;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
