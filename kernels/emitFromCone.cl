// Cone emission of one batch into a segment used as a ring.
// Work items from the batch's offset up to batchEnd (exclusive) are the batch; the rest of the
// rounded-up range does nothing. An index at or past the segment's end stands for that index minus
// the segment's size, so a batch that runs past the end wraps to the segment's start.
// Each particle starts at `origin`, moving along a random direction inside a cone around the
// carrier's local -y axis (the exhaust of a mesh modelled nose up) that opens by `spread` (the
// tangent of its half angle), turned into place by the rotation rows, at `speed` varied by
// `speedRandom` (0: all equal, 1: from half to one and a half times). It lives 2 to 4 seconds.
// Streams as in the update program: data = (life left, 1 moving, age 0, life span).

uint xorshift(uint* state)
{
    uint x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

float uniform01(uint* state)
{
    return (float)(xorshift(state) >> 8) * (1.0f / 16777216.0f);
}

__kernel void EmitFromCone(__global float4* positions, __global float4* velocities, __global float4* data, float4 origin,
                           float4 row0, float4 row1, float4 row2, float speed, float spread, int batchEnd,
                           int segmentEnd, int segmentSize, __global uint* seeds, float speedRandom)
{
    int gid = get_global_id(0);
    if (gid >= batchEnd)
        return;
    int i = gid >= segmentEnd ? gid - segmentSize : gid;
    if (i < 0 || i >= segmentEnd)  // a batch longer than its segment wraps once, never past the end
        return;

    uint state = seeds[i];
    if (state == 0u)
        state = 0x9E3779B9u;
    float angle = 6.28318530718f * uniform01(&state);
    float radius = spread * sqrt(uniform01(&state));
    float scale = 1.0f + speedRandom * (uniform01(&state) - 0.5f);
    float life = 2.0f + 2.0f * uniform01(&state);
    seeds[i] = state;

    float3 inCone = normalize((float3)(radius * cos(angle), -1.0f, radius * sin(angle)));
    float3 direction = (float3)(dot(row0.xyz, inCone), dot(row1.xyz, inCone), dot(row2.xyz, inCone));

    positions[i] = (float4)(origin.xyz, 1.0f);
    velocities[i] = (float4)(direction * (speed * scale), 0.0f);
    data[i] = (float4)(life, 1.0f, 0.0f, life);
}
