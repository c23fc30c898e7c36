// Particle update program for trails (missile smoke): forces and integration as in
// updateParticles.cl, and each particle fades with the share of its life left, since nothing else
// colours trail particles. The aux streams are part of the update's argument list but hold nothing
// the show reads, so this program leaves them alone.
// Streams (float4): positions (xyz, w brightness), velocities (xyz), data (x life left, y state
// 0 resting / 1 moving, z age, w life span), forces (xyz acceleration). Buffers hold a multiple of
// the work-group size, so every work item is a particle.

__kernel void ClearForces(__global float4* forces)
{
    forces[get_global_id(0)] = (float4)(0.0f);
}

// A constant acceleration (gravity) replaces the gathered force, so a caller that never clears
// forces does not pile it up; drag takes its share of the velocity away.
__kernel void ApplyForces(__global float4* forces, __global float4* velocities, float4 force, float drag)
{
    int i = get_global_id(0);
    forces[i] = (float4)(force.xyz, 0.0f);
    float4 v = velocities[i];
    velocities[i] = (float4)(v.xyz * (1.0f - drag), v.w);
}

// Moves living, moving particles over timeStep (speed held below limits.x), runs life down and
// sets the brightness to the share of life left; a particle whose life ends goes dark where it is.
// Resting and dead particles cost one read.
__kernel void UpdatePositions(__global float4* positions, __global float4* velocities, __global float4* data,
                              __global float4* forces, __global float4* auxOne, __global float4* auxTwo,
                              __global float4* auxThree, float timeStep, float4 limits)
{
    int i = get_global_id(0);
    float4 d = data[i];
    if (d.x <= 0.0f || d.y <= 0.0f)
        return;
    float4 v = velocities[i];
    float3 velocity = v.xyz + forces[i].xyz * timeStep;
    float speed = length(velocity);
    if (speed > limits.x)
        velocity *= limits.x / speed;
    float4 p = positions[i];
    float life = d.x - timeStep;
    float brightness = life > 0.0f && d.w > 0.0f ? clamp(life / d.w, 0.0f, 1.0f) : 0.0f;
    positions[i] = (float4)(p.xyz + velocity * timeStep, brightness);
    velocities[i] = (float4)(velocity, v.w);
    data[i] = (float4)(life, d.y, d.z + timeStep, d.w);
}

// Places `count` particles from `first` at origin.xyz, at rest, moving, with origin.w seconds of life.
__kernel void SpawnParticles(__global float4* positions, __global float4* velocities, __global float4* data,
                             float4 origin, int first, int count)
{
    int i = get_global_id(0);
    if (i < first || i >= first + count)
        return;
    positions[i] = (float4)(origin.xyz, 1.0f);
    velocities[i] = (float4)(0.0f);
    data[i] = (float4)(origin.w, 1.0f, 0.0f, origin.w);
}
