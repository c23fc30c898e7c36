/*
 * Dilates a 64 by 64 byte mask: a pixel becomes 255 when any pixel that is exactly 255 in the
 * input lies under a 1 in the 4 by 4 pattern. The pattern spans offsets from -1 to +2, so it is
 * not centred.
 */
#include "demo/PartTwo.h"

void dilateMask64(const uint8_t* pattern, uint8_t* out, const uint8_t* in)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t value = 0;
            for (int j = 0; j < 4 && value == 0; ++j) {
                const int row = y - 1 + j;
                if (row < 0 || row > 63)
                    continue;
                for (int i = 0; i < 4; ++i) {
                    const int column = x - 1 + i;
                    if (pattern[4 * j + i] != 1 || column < 0 || column > 63)
                        continue;
                    if (in[row * 64 + column] == 255) {
                        value = 255;
                        break;
                    }
                }
            }
            out[y * 64 + x] = value;
        }
}
