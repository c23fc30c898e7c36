#pragma once
// A named GL framebuffer whose attachments are 2D textures it makes itself: 8-bit or half-float
// RGBA colour and a combined depth-stencil target, each sized as the requested size divided by a
// divisor (below 1 gives supersampling). Passes find their inputs among the attachments by kind.
// Neither the framebuffer nor its textures are ever deleted.

#include <cstdint>
#include <string>
#include <vector>

// Attachment kinds; the same numbers name a pass's inputs. 2 is not a kind.
enum FboAttachmentKind {
    COLOR8 = 0,   // GL_RGBA, 8 bits per channel
    COLOR16 = 1,  // GL_RGBA16F
    DEPTH = 3,    // GL_DEPTH24_STENCIL8
};

// What a caller asks for.
struct FboAttachmentDesc {
    int kind;         // FboAttachmentKind
    int colourIndex;  // colour attachment point; ignored for DEPTH
    int width;        // full size before division, normally the window's
    int height;
};

// What was made.
struct FboAttachment {
    int kind;         // FboAttachmentKind
    int colourIndex;  // -1 for DEPTH
    uint32_t texture; // GL texture
    int width;        // size after division
    int height;
};

class FrameBuffer {
public:
    std::string name;                        // creation name, quoted by messages
    uint32_t fbo = 0;                        // GL framebuffer
    std::vector<FboAttachment> attachments;  // in descriptor order

    // Makes the framebuffer and its attachments; leaves the default framebuffer bound.
    void create(const std::string& fboName, float divisor, const std::vector<FboAttachmentDesc>& descriptors);
};

// A size divided by the divisor in floating point and truncated: 1280 / 0.7 gives 1828.
int dividedSize(int size, float divisor);
