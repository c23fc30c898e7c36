#pragma once
// A named 2D GL texture loaded from "textures/": an 8-bit RGBA image from "<name>.jpg",
// premultiplied by an optional one-channel "<name>_alpha.png" mask, or a half-float RGBA lightmap
// from "lightmaps/<name>" when the name contains "exr". Load failures are fatal.
//
// A Texture owns its GL texture and deletes it when destroyed. It is move-only: a copy would
// delete the same GL name twice, so copying is refused at compile time, and moving hands the id
// over and leaves the source empty (id kNoTexture). Containers of loaded textures are sized before
// loading.

#include <cstdint>
#include <string>

constexpr uint32_t kNoTexture = 0xFFFFFFFFu;

class Texture {
public:
    std::string name;  // name loaded under; "empty" by default
    uint32_t id;       // GL texture; kNoTexture for none
    int slot;          // the caller's index (material texture 0..3); stored only

    // {"empty", kNoTexture, -1}.
    Texture();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Takes other's texture and leaves other without one.
    Texture(Texture&& other) noexcept;
    // Deletes this texture's own GL texture first, then takes other's.
    Texture& operator=(Texture&& other) noexcept;

    // Loads "textures/<name>.jpg" (+ mask) or, for names containing "exr", an EXR lightmap.
    void load(const std::string& textureName, int textureSlot, bool nearest, bool clamp);
};

// Deletes the GL textures of [first, end) and leaves each record without one (id kNoTexture); names
// and slots stay.
void destroyTextureRange(Texture* first, Texture* end);
