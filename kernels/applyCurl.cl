// Curl noise: the force field F = curl(A, B, C) of a vector potential whose three components are
// the noise image's scalar potential N on three planes, each at its own offset:
//   A = N(y, z), B = N(z + 97, x + 41), C = N(x + 183, y + 129)   (in texels)
// so F = (dC/dy - dB/dz, dA/dz - dC/dx, dB/dx - dA/dy). N is the bilinear interpolation of the
// image's corner values (see simplexNoise.cl) and its derivatives are those of that interpolation,
// so F is divergence free. The image tiles every 8 units of particle space.

#define TEXELS_PER_UNIT 32.0f

#define IMAGE_MASK 255  // the image is 256 x 256: texel coordinates wrap by masking

__constant sampler_t texelSampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_NONE | CLK_FILTER_NEAREST;

// (dN/du, dN/dv) per unit of particle space at texel coordinates uv.
float2 potentialGradient(__read_only image2d_t noise, float2 uv)
{
    float2 cell = floor(uv);
    float2 f = uv - cell;
    // Saturating conversion keeps huge or NaN positions in range (NaN gives 0); the mask wraps.
    int2 texel = convert_int2_sat(cell) & IMAGE_MASK;
    float4 c = read_imagef(noise, texelSampler, texel);  // corners 00, 10, 01, 11
    float du = mix(c.y - c.x, c.w - c.z, f.y);
    float dv = mix(c.z - c.x, c.w - c.y, f.x);
    return (float2)(du, dv) * (2.0f * TEXELS_PER_UNIT);  // the image holds N / 2 + 1 / 2
}

// Adds the curl force at each particle's position, weighted per axis by weight.xyz.
__kernel void ApplyCurl(__global float4* positions, __global float4* forces, __read_only image2d_t noise, float4 weight)
{
    int i = get_global_id(0);
    float3 p = positions[i].xyz * TEXELS_PER_UNIT;
    float2 gA = potentialGradient(noise, (float2)(p.y, p.z));
    float2 gB = potentialGradient(noise, (float2)(p.z + 97.0f, p.x + 41.0f));
    float2 gC = potentialGradient(noise, (float2)(p.x + 183.0f, p.y + 129.0f));
    float3 curl = (float3)(gC.y - gB.x, gA.y - gC.x, gB.y - gA.x);
    float4 f = forces[i];
    forces[i] = (float4)(f.xyz + curl * weight.xyz, f.w);
}
