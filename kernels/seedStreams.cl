// Per-particle random states for the emitters: a well-mixed, never-zero 32-bit value per particle
// (xorshift generators stay at zero once there).

uint pcgHash(uint v)
{
    uint state = v * 747796405u + 2891336453u;
    uint word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

__kernel void SeedStreams(__global uint* seeds, int count)
{
    int i = get_global_id(0);
    if (i >= count)
        return;
    uint seed = pcgHash((uint)i);
    seeds[i] = seed != 0u ? seed : 0x9E3779B9u;
}
