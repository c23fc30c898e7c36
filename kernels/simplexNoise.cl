// The curl-noise image: a scalar potential N made of 4-D simplex noise, sampled on a torus so the
// 256 x 256 image tiles without seams, and shifted through the noise by `time`.
// Texel (i, j) holds the potential at the four corners of its cell, (i, j), (i+1, j), (i, j+1) and
// (i+1, j+1) in R, G, B and A, mapped from [-1, 1] to [0, 1]: one read gives ApplyCurl the whole
// bilinear cell. Neighbouring texels repeat shared corners exactly, so the potential is continuous.

#define TORUS_RADIUS 1.5f   // about nine noise features across the image
#define MAX_GROUP_SIDE 16

uint pcgHash(uint v)
{
    uint state = v * 747796405u + 2891336453u;
    uint word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

uint latticeHash(int4 c)
{
    return pcgHash((uint)c.x * 73856093u ^ (uint)c.y * 19349663u ^ (uint)c.z * 83492791u ^ (uint)c.w * 2654435761u);
}

// One of the 32 edge gradients of the 4-D hypercube, dotted with p.
float grad4(uint hash, float4 p)
{
    uint h = hash & 31u;
    float u = h < 24u ? p.x : p.y;
    float v = h < 16u ? p.y : p.z;
    float w = h < 8u ? p.z : p.w;
    return ((h & 1u) ? -u : u) + ((h & 2u) ? -v : v) + ((h & 4u) ? -w : w);
}

float corner(int4 cell, int4 offset, float4 p)
{
    // A radius of 0.5 keeps each corner's reach inside its simplices: no seams between them.
    float t = 0.5f - dot(p, p);
    if (t <= 0.0f)
        return 0.0f;
    t *= t;
    return t * t * grad4(latticeHash(cell + offset), p);
}

float simplex4(float4 p)
{
    const float F4 = 0.309016994f;  // (sqrt(5) - 1) / 4
    const float G4 = 0.138196601f;  // (5 - sqrt(5)) / 20
    float s = (p.x + p.y + p.z + p.w) * F4;
    float4 cellF = floor(p + s);
    float t = (cellF.x + cellF.y + cellF.z + cellF.w) * G4;
    float4 x0 = p - (cellF - t);
    int4 cell = convert_int4(cellF);

    int rx = 0, ry = 0, rz = 0, rw = 0;
    if (x0.x > x0.y) rx++; else ry++;
    if (x0.x > x0.z) rx++; else rz++;
    if (x0.x > x0.w) rx++; else rw++;
    if (x0.y > x0.z) ry++; else rz++;
    if (x0.y > x0.w) ry++; else rw++;
    if (x0.z > x0.w) rz++; else rw++;
    int4 rank = (int4)(rx, ry, rz, rw);
    int4 o1 = select((int4)(0), (int4)(1), rank >= 3);
    int4 o2 = select((int4)(0), (int4)(1), rank >= 2);
    int4 o3 = select((int4)(0), (int4)(1), rank >= 1);

    float4 x1 = x0 - convert_float4(o1) + G4;
    float4 x2 = x0 - convert_float4(o2) + 2.0f * G4;
    float4 x3 = x0 - convert_float4(o3) + 3.0f * G4;
    float4 x4 = x0 - 1.0f + 4.0f * G4;
    float n = corner(cell, (int4)(0), x0) + corner(cell, o1, x1) + corner(cell, o2, x2) + corner(cell, o3, x3) +
              corner(cell, (int4)(1), x4);
    return 54.0f * n;
}

// Potential at a point of the torus given by the cosine and sine of its two angles.
float potential(float2 u, float2 v, float time)
{
    float4 p = TORUS_RADIUS * (float4)(u.x, u.y, v.x, v.y);
    return clamp(simplex4(p + time * (float4)(0.31f, 0.17f, 0.23f, 0.41f)), -1.0f, 1.0f);
}

// Cosine and sine of the angle of grid line i of n around the torus.
float2 torusAngle(int i, int n)
{
    float c;
    float s = sincos(6.28318530718f * (float)(i % n) / (float)n, &c);
    return (float2)(c, s);
}

// Global size = the image size, local size up to 16 x 16 (larger groups evaluate every corner
// themselves). The group first takes the angles of its grid lines and evaluates the potential on its
// cells' corners, (w + 1) x (h + 1) points, then each item writes its texel.
__kernel void SimplexNoise(__write_only image2d_t image, float time)
{
    __local float corners[(MAX_GROUP_SIDE + 1) * (MAX_GROUP_SIDE + 1)];
    __local float2 columns[MAX_GROUP_SIDE + 1];
    __local float2 rows[MAX_GROUP_SIDE + 1];
    int width = get_image_width(image);
    int height = get_image_height(image);
    int groupW = (int)get_local_size(0);
    int groupH = (int)get_local_size(1);
    int x0 = (int)get_group_id(0) * groupW;
    int y0 = (int)get_group_id(1) * groupH;
    int lx = (int)get_local_id(0);
    int ly = (int)get_local_id(1);
    int x = x0 + lx;
    int y = y0 + ly;
    bool cached = groupW <= MAX_GROUP_SIDE && groupH <= MAX_GROUP_SIDE;

    if (cached) {
        int item = ly * groupW + lx;
        int side = groupW + 1;
        // The angles of the group's grid lines, once each, then the potential at every corner.
        for (int k = item; k < side + groupH + 1; k += groupW * groupH) {
            if (k < side)
                columns[k] = torusAngle(x0 + k, width);
            else
                rows[k - side] = torusAngle(y0 + k - side, height);
        }
        barrier(CLK_LOCAL_MEM_FENCE);
        for (int k = item; k < side * (groupH + 1); k += groupW * groupH)
            corners[k] = potential(columns[k % side], rows[k / side], time);
    }
    barrier(CLK_LOCAL_MEM_FENCE);

    if (x >= width || y >= height)
        return;
    float4 value;
    if (cached) {
        int side = groupW + 1;
        value = (float4)(corners[ly * side + lx], corners[ly * side + lx + 1], corners[(ly + 1) * side + lx],
                         corners[(ly + 1) * side + lx + 1]);
    } else {
        float2 u0 = torusAngle(x, width), u1 = torusAngle(x + 1, width);
        float2 v0 = torusAngle(y, height), v1 = torusAngle(y + 1, height);
        value = (float4)(potential(u0, v0, time), potential(u1, v0, time), potential(u0, v1, time),
                         potential(u1, v1, time));
    }
    write_imagef(image, (int2)(x, y), value * 0.5f + 0.5f);
}
