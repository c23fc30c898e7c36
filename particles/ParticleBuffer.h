#pragma once
// One group of particles: positions in a GL vertex buffer that OpenCL works on in place (drawn by
// the parts as `count` points of 4 floats), and OpenCL-only per-particle streams beside it. Made by
// ParticleSystem::addBuffer. Copies share the streams (reference counted); the vertex buffer and
// its OpenCL view are kept to the end of the process.
//
// Stream layout the kernels agree on (all float4):
//   positions  xyz position, w brightness in [0, 1] (0: dead or not yet born; sprite alpha)
//   velocities xyz velocity
//   data       x life left (s), y state (0 resting, 1 moving), z age (s), w life span (s)
//   forces     xyz acceleration gathered for the next UpdatePositions
//   aux*       UpdatePositions' own per-particle state (the trail history)

#include "particles/ClRef.h"
#include "particles/OpenCLHeaders.h"
#include "render/VectorMath.h"

#include <string>
#include <vector>

// A range of particle indices of one buffer.
struct ParticleSegment {
    int start = 0;  // first particle
    int end = 0;    // one past the last
};

class ParticleBuffer {
public:
    std::string name;                      // for the log
    int count = 0;                         // particles; a multiple of the work-group size
    std::vector<ParticleSegment> segments; // back to back from particle 0
    unsigned int vbo = 0;                  // GL vertex buffer of count float4 positions
    cl_mem positions = nullptr;            // OpenCL view of vbo; the sharing layer keeps it to the end
    ClRef<cl_mem> velocities;
    ClRef<cl_mem> data;
    ClRef<cl_mem> auxOne;
    ClRef<cl_mem> auxTwo;
    ClRef<cl_mem> auxThree;
    ClRef<cl_mem> forces;
    ClRef<cl_mem> seeds;                   // count uint32 random states

    // Makes the vertex buffer and the streams (all zero) and seeds the random states.
    void create(int count, const std::string& name);
    // Appends a segment of `count` particles after the last one and fills what is given.
    void addSegment(int count, const Vec4* positions, const Vec4* velocities, const Vec4* data);
    // Rewrites the first 163840 particles' positions, velocities and data.
    void uploadAll(const Vec4* positions, const Vec4* velocities, const Vec4* data);
};
