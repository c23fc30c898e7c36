// Affector kernels: each works on the particles from its range's offset up to rangeEnd
// (exclusive); an index at or past the segment's end stands for that index minus the segment's
// size (once: a range longer than its segment does not write past it). Arguments: positions, velocities, data, forces, value, a, b, rangeEnd, segmentEnd,
// segmentSize. Streams as in the update program: positions (xyz, w brightness), data (x life left,
// y state 0 resting / 1 moving, z age, w life span), forces (xyz acceleration).

uint pcgHash(uint v)
{
    uint state = v * 747796405u + 2891336453u;
    uint word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

float hash01(uint a, uint b)
{
    return (float)(pcgHash(a ^ pcgHash(b)) >> 8) * (1.0f / 16777216.0f);
}

#define AFFECTOR_INDEX()                                        \
    int gid = get_global_id(0);                                 \
    if (gid >= rangeEnd)                                        \
        return;                                                 \
    int i = gid >= segmentEnd ? gid - segmentSize : gid;       \
    if (i < 0 || i >= segmentEnd)                               \
        return;

// Adds a force that grows linearly with age: a.xyz + b.xyz * age.
__kernel void LinearForce(__global float4* positions, __global float4* velocities, __global float4* data,
                          __global float4* forces, float value, float4 a, float4 b, int rangeEnd, int segmentEnd,
                          int segmentSize)
{
    AFFECTOR_INDEX()
    float4 f = forces[i];
    forces[i] = (float4)(f.xyz + a.xyz + b.xyz * data[i].z, f.w);
}

// Sets resting particles moving at random and gives them a short life.
// Each run a resting particle ages by `value` and starts moving with a chance that grows with the
// runs it has rested: a.y on its first run, n * a.y on its n-th (n counted as its age over `value`).
// So a group that starts resting all at once frays quickly and wholly: with a.y = 1/255 half of it
// is moving after about 19 runs, all but a few in a million after 80, and none rests past
// 255. A moving particle's life is then cut to a.x + a.w * r seconds (r uniform in [0, 1), its
// own). No life exceeds b.x.
__kernel void SetLifeRandomizedLimiter(__global float4* positions, __global float4* velocities, __global float4* data,
                                       __global float4* forces, float value, float4 a, float4 b, int rangeEnd,
                                       int segmentEnd, int segmentSize)
{
    AFFECTOR_INDEX()
    float4 d = data[i];
    if (d.y <= 0.0f) {
        d.z += value;
        float runs = value > 0.0f ? round(d.z / value) : 1.0f;
        if (hash01((uint)i, as_uint(d.z)) < a.y * runs) {
            d.y = 1.0f;
            d.x = min(d.x, a.x + a.w * hash01((uint)i, 0x68E31DA4u));
            d.w = d.x;
        }
    }
    d.x = min(d.x, b.x);
    data[i] = d;
}

// Brightness from life: full while more than a.x seconds are left, fading to 0 at death.
__kernel void SetColorFromLife(__global float4* positions, __global float4* velocities, __global float4* data,
                               __global float4* forces, float value, float4 a, float4 b, int rangeEnd,
                               int segmentEnd, int segmentSize)
{
    AFFECTOR_INDEX()
    float life = data[i].x;
    float brightness = life > 0.0f && a.x > 0.0f ? clamp(life / a.x, 0.0f, 1.0f) : 0.0f;
    // Only a brightness that changes is written (most stay at 1 or 0 from step to step).
    __global float* w = (__global float*)(positions + i) + 3;
    if (*w != brightness)
        *w = brightness;
}

// Trail look: brightness from the share of life left, from b.x at death to a.x at birth (the
// sprite shader derives size and colour from it).
__kernel void SetSizeColorTrails(__global float4* positions, __global float4* velocities, __global float4* data,
                                 __global float4* forces, float value, float4 a, float4 b, int rangeEnd,
                                 int segmentEnd, int segmentSize)
{
    AFFECTOR_INDEX()
    float4 d = data[i];
    float share = d.x > 0.0f && d.w > 0.0f ? clamp(d.x / d.w, 0.0f, 1.0f) : 0.0f;
    float brightness = d.x > 0.0f ? mix(b.x, a.x, share) : 0.0f;
    __global float* w = (__global float*)(positions + i) + 3;
    if (*w != brightness)
        *w = brightness;
}
