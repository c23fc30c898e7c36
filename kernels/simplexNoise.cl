// The curl-noise image: a scalar potential N made of 4-D simplex noise, sampled on a torus so the
// 256 x 256 image tiles without seams, and shifted through the noise by `time`.
// Texel (i, j) holds the potential at the four corners of its cell, (i, j), (i+1, j), (i, j+1) and
// (i+1, j+1) in R, G, B and A, mapped from [-1, 1] to [0, 1]: one read gives ApplyCurl the whole
// bilinear cell. Neighbouring texels repeat shared corners exactly, so the potential is continuous.
// The noise is evaluated eight points at a time, one per lane of float8 values.

#define TORUS_RADIUS 1.5f   // about nine noise features across the image
#define MAX_GROUP_SIDE 16
#define LANES 8             // points evaluated together, one per lane of a float8

uint8 pcgHash(uint8 v)
{
    uint8 state = v * 747796405u + 2891336453u;
    uint8 word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

// floor for the noise's range of coordinates (well inside int).
int8 floorToInt(float8 x)
{
    int8 i = convert_int8(x);
    return i + (convert_float8(i) > x);  // true is -1
}

// One of the 32 edge gradients of the 4-D hypercube, chosen by the lattice point's hash, dotted
// with the offset (x, y, z, w) from that point, weighted by its falloff; 0 outside its radius 0.5
// (which keeps each corner's reach inside its simplices: no seams between them).
float8 corner(int8 cx, int8 cy, int8 cz, int8 cw, float8 x, float8 y, float8 z, float8 w)
{
    float8 t = 0.5f - (x * x + y * y + z * z + w * w);
    uint8 h = pcgHash(as_uint8(cx) * 73856093u ^ as_uint8(cy) * 19349663u ^ as_uint8(cz) * 83492791u ^
                      as_uint8(cw) * 2654435761u) & 31u;
    float8 u = select(y, x, h < 24u);
    float8 v = select(z, y, h < 16u);
    float8 s = select(w, z, h < 8u);
    u = as_float8(as_uint8(u) ^ ((h & 1u) << 31));
    v = as_float8(as_uint8(v) ^ ((h & 2u) << 30));
    s = as_float8(as_uint8(s) ^ ((h & 4u) << 29));
    float8 g = u + v + s;
    t = max(t, 0.0f);
    t *= t;
    return t * t * g;
}

float8 simplex4(float8 px, float8 py, float8 pz, float8 pw)
{
    const float F4 = 0.309016994f;  // (sqrt(5) - 1) / 4
    const float G4 = 0.138196601f;  // (5 - sqrt(5)) / 20
    float8 s = (px + py + pz + pw) * F4;
    int8 ix = floorToInt(px + s), iy = floorToInt(py + s), iz = floorToInt(pz + s), iw = floorToInt(pw + s);
    float8 fx = convert_float8(ix), fy = convert_float8(iy), fz = convert_float8(iz), fw = convert_float8(iw);
    float8 t = (fx + fy + fz + fw) * G4;
    float8 x0 = px - (fx - t), y0 = py - (fy - t), z0 = pz - (fz - t), w0 = pw - (fw - t);

    // Rank of each coordinate among the four (comparisons give -1 for true).
    int8 xy = -(x0 > y0), xz = -(x0 > z0), xw = -(x0 > w0), yz = -(y0 > z0), yw = -(y0 > w0), zw = -(z0 > w0);
    int8 rx = xy + xz + xw;
    int8 ry = (1 - xy) + yz + yw;
    int8 rz = (1 - xz) + (1 - yz) + zw;
    int8 rw = (1 - xw) + (1 - yw) + (1 - zw);
    // Offsets of the middle corners: 1 where the rank is at least 3, 2 and 1.
    int8 ax = -(rx >= 3), ay = -(ry >= 3), az = -(rz >= 3), aw = -(rw >= 3);
    int8 bx = -(rx >= 2), by = -(ry >= 2), bz = -(rz >= 2), bw = -(rw >= 2);
    int8 cx = -(rx >= 1), cy = -(ry >= 1), cz = -(rz >= 1), cw = -(rw >= 1);

    float8 n = corner(ix, iy, iz, iw, x0, y0, z0, w0);
    n += corner(ix + ax, iy + ay, iz + az, iw + aw, x0 - convert_float8(ax) + G4, y0 - convert_float8(ay) + G4,
                z0 - convert_float8(az) + G4, w0 - convert_float8(aw) + G4);
    n += corner(ix + bx, iy + by, iz + bz, iw + bw, x0 - convert_float8(bx) + 2.0f * G4,
                y0 - convert_float8(by) + 2.0f * G4, z0 - convert_float8(bz) + 2.0f * G4,
                w0 - convert_float8(bw) + 2.0f * G4);
    n += corner(ix + cx, iy + cy, iz + cz, iw + cw, x0 - convert_float8(cx) + 3.0f * G4,
                y0 - convert_float8(cy) + 3.0f * G4, z0 - convert_float8(cz) + 3.0f * G4,
                w0 - convert_float8(cw) + 3.0f * G4);
    n += corner(ix + 1, iy + 1, iz + 1, iw + 1, x0 - 1.0f + 4.0f * G4, y0 - 1.0f + 4.0f * G4, z0 - 1.0f + 4.0f * G4,
                w0 - 1.0f + 4.0f * G4);
    return 54.0f * n;
}

// Potential at points of the torus given by the cosines and sines of their two angles, mapped
// from [-1, 1] to [0, 1].
float8 potential(float8 uc, float8 us, float8 vc, float8 vs, float time)
{
    float8 n = simplex4(TORUS_RADIUS * uc + time * 0.31f, TORUS_RADIUS * us + time * 0.17f,
                        TORUS_RADIUS * vc + time * 0.23f, TORUS_RADIUS * vs + time * 0.41f);
    return clamp(n, -1.0f, 1.0f) * 0.5f + 0.5f;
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
// cells' corners, (w + 1) x (h + 1) points, LANES at a time, then each item writes its texel.
__kernel void SimplexNoise(__write_only image2d_t image, float time)
{
    __local float corners[(MAX_GROUP_SIDE + 1) * (MAX_GROUP_SIDE + 1) + LANES];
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
    int side = groupW + 1;

    if (cached) {
        int item = ly * groupW + lx;
        int items = groupW * groupH;
        // The angles of the group's grid lines, LANES at a time: columns first, then rows.
        int lines = side + groupH + 1;
        for (int k = item * LANES; k < lines; k += items * LANES) {
            float index[LANES], count[LANES];
            for (int l = 0; l < LANES; ++l) {
                int line = k + l;
                int n = line < side ? width : height;
                index[l] = (float)((line < side ? x0 + line : y0 + line - side) % n);
                count[l] = (float)n;
            }
            float8 c;
            float8 s = sincos(6.28318530718f * vload8(0, index) / vload8(0, count), &c);
            float cs[LANES], ss[LANES];
            vstore8(c, 0, cs);
            vstore8(s, 0, ss);
            for (int l = 0; l < LANES && k + l < lines; ++l) {
                if (k + l < side)
                    columns[k + l] = (float2)(cs[l], ss[l]);
                else
                    rows[k + l - side] = (float2)(cs[l], ss[l]);
            }
        }
        barrier(CLK_LOCAL_MEM_FENCE);
        int points = side * (groupH + 1);
        for (int k = item * LANES; k < points; k += items * LANES) {
            float uc[LANES], us[LANES], vc[LANES], vs[LANES];
            for (int l = 0; l < LANES; ++l) {
                int q = min(k + l, points - 1);
                float2 column = columns[q % side], row = rows[q / side];
                uc[l] = column.x;
                us[l] = column.y;
                vc[l] = row.x;
                vs[l] = row.y;
            }
            vstore8(potential(vload8(0, uc), vload8(0, us), vload8(0, vc), vload8(0, vs), time), 0, corners + k);
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);

    if (x >= width || y >= height)
        return;
    float4 value;
    if (cached) {
        value = (float4)(corners[ly * side + lx], corners[ly * side + lx + 1], corners[(ly + 1) * side + lx],
                         corners[(ly + 1) * side + lx + 1]);
    } else {
        float2 u0 = torusAngle(x, width), u1 = torusAngle(x + 1, width);
        float2 v0 = torusAngle(y, height), v1 = torusAngle(y + 1, height);
        float uc[LANES], us[LANES], vc[LANES], vs[LANES];
        for (int l = 0; l < LANES; ++l) {
            float2 u = (l & 1) ? u1 : u0, v = (l & 2) ? v1 : v0;
            uc[l] = u.x;
            us[l] = u.y;
            vc[l] = v.x;
            vs[l] = v.y;
        }
        float out[LANES];
        vstore8(potential(vload8(0, uc), vload8(0, us), vload8(0, vc), vload8(0, vs), time), 0, out);
        value = (float4)(out[0], out[1], out[2], out[3]);
    }
    write_imagef(image, (int2)(x, y), value);
}
