// Curl noise: the force field F = curl(A, B, C) of a vector potential whose three components are
// the noise image's scalar potential N on three planes, each at its own offset:
//   A = N(y, z), B = N(z + 97, x + 41), C = N(x + 183, y + 129)   (in texels)
// so F = (dC/dy - dB/dz, dA/dz - dC/dx, dB/dx - dA/dy). N is the bilinear interpolation of the
// image's corner values (see simplexNoise.cl) and its derivatives are those of that interpolation,
// so F is divergence free. The image tiles every 8 units of particle space.
// The force added is FIELD_STRENGTH * (F + WIND), weighted per axis: WIND is the curl of the
// potential's linear part, a steady flow toward +x that is as divergence free as F, so whatever
// the eddies fray is blown downwind rather than stirred on the spot. With part four's weight
// (0.05, 0.05, 0.015) a particle set moving from rest gains 12 units/s^2 downwind, with eddies
// of about half that: in under two seconds nearly all of a word is 5.5 units downwind.
// The three planes are worked on side by side in the lanes of float4 values (x: A, y: B, z: C), so
// each particle costs three texel reads and a few vector operations.

#define TEXELS_PER_UNIT 32.0f

#define FIELD_STRENGTH 40.0f
#define WIND ((float4)(6.0f, 0.0f, 0.0f, 0.0f))

#define IMAGE_MASK 255  // the image is 256 x 256: texel coordinates wrap by masking

// Coordinates are clamped to this before they become integers; a texel coordinate this large
// (a position millions of units out) is a whole number anyway.
#define COORDINATE_LIMIT 1.0e9f

__constant sampler_t texelSampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_NONE | CLK_FILTER_NEAREST;

// The texel (wrapped) and the fraction within it of four texel coordinates. Huge coordinates are
// clamped and NaN gives texel 0, so every read stays inside the image.
int4 cellOf(float4 u, float4* fraction)
{
    float4 c = clamp(u, -COORDINATE_LIMIT, COORDINATE_LIMIT);
    int4 cell = convert_int4(c);
    cell += convert_float4(cell) > c;  // round toward minus infinity (a true comparison is -1)
    *fraction = clamp(u - convert_float4(cell), 0.0f, 1.0f);
    return cell & IMAGE_MASK;
}

// Adds the curl force at each particle's position, weighted per axis by weight.xyz.
__kernel void ApplyCurl(__global float4* positions, __global float4* forces, __read_only image2d_t noise, float4 weight)
{
    int i = get_global_id(0);
    float4 p = positions[i] * TEXELS_PER_UNIT;
    float4 fu, fv;
    int4 tu = cellOf((float4)(p.y, p.z + 97.0f, p.x + 183.0f, 0.0f), &fu);
    int4 tv = cellOf((float4)(p.z, p.x + 41.0f, p.y + 129.0f, 0.0f), &fv);
    float4 a = read_imagef(noise, texelSampler, (int2)(tu.x, tv.x));  // corners 00, 10, 01, 11
    float4 b = read_imagef(noise, texelSampler, (int2)(tu.y, tv.y));
    float4 c = read_imagef(noise, texelSampler, (int2)(tu.z, tv.z));
    float4 c00 = (float4)(a.x, b.x, c.x, 0.0f), c10 = (float4)(a.y, b.y, c.y, 0.0f);
    float4 c01 = (float4)(a.z, b.z, c.z, 0.0f), c11 = (float4)(a.w, b.w, c.w, 0.0f);
    // (dN/du, dN/dv) of each plane per unit of particle space; the image holds N / 2 + 1 / 2.
    float4 du = mix(c10 - c00, c11 - c01, fv) * (2.0f * TEXELS_PER_UNIT);
    float4 dv = mix(c01 - c00, c11 - c10, fu) * (2.0f * TEXELS_PER_UNIT);
    float4 curl = dv.zxyw - du.yzxw + WIND;
    float4 f = forces[i];
    forces[i] = (float4)(f.xyz + curl.xyz * (FIELD_STRENGTH * weight.xyz), f.w);
}
