#pragma once
// A 16x16x16 RGB colour look-up texture read from a 256x16 image strip in "textures/": slice z is
// the 16x16 square starting at column 16z. Its GL texture lives until the process ends.

#include <cstdint>
#include <string>

struct Texture3D {
    uint32_t id;  // GL 3D texture; 0 until loaded

    // Loads "textures/" + fileName into texture; failures are fatal. Leaves it bound on unit 0.
    static void load(Texture3D& texture, const std::string& fileName);
};
