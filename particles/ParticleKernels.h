#pragma once
// The OpenCL programs and kernels that every particle object shares, built once by the first object
// that needs them (whose choice of source file then holds for all), released at exit. Also the
// helpers the particle runs share: kernel creation, global-size rounding and the event wait.

#include "particles/ClRef.h"
#include "particles/OpenCLHeaders.h"

extern ClRef<cl_program> updateProgram;          // by the first ParticleSystem::init
extern ClRef<cl_kernel> updatePositionsKernel;   // "UpdatePositions"
extern ClRef<cl_kernel> clearForcesKernel;       // "ClearForces"
extern ClRef<cl_kernel> spawnParticlesKernel;    // "SpawnParticles" (made, never run)
extern ClRef<cl_program> applyCurlProgram;       // by the first CurlNoise::init
extern ClRef<cl_kernel> applyCurlKernel;         // "ApplyCurl"
extern ClRef<cl_kernel> seedStreamsKernel;       // "SeedStreams"
extern ClRef<cl_program> seedStreamsProgram;     // by the first ParticleBuffer::create
extern ClRef<cl_kernel> emitFromConeKernel;      // "EmitFromCone"
extern ClRef<cl_program> emitFromConeProgram;    // by the first ConeEmitter::init
extern ClRef<cl_program> affectorsProgram;       // by the first createAffectorKernel

// Drag of ApplyForces (a share of the velocity taken away per run); a tweak variable of part two.
extern float particleDrag;

// Creates kernel `name` of `program` into `kernel`; the status is recorded and asserted.
void createParticleKernel(ClRef<cl_kernel>& kernel, const ClRef<cl_program>& program, const char* name);

// `count` rounded up to a multiple of the work-group size (unchanged when it is one).
size_t globalSizeFor(int count);

// Waits until the command of `event` has completed or failed, then releases the event. A null
// event (a command that could not be enqueued) returns at once.
void waitAndReleaseEvent(cl_event event);

// Finishes GL before OpenCL takes a shared buffer, adding the wall time of the wait to glWaitSeconds().
void finishGlForOpenCL();

// Wall seconds spent so far in finishGlForOpenCL; the fixed steps leave out the part their frame's
// first step spent.
double glWaitSeconds();

// The waited hand-over of a shared run: finishes GL, acquires `positions` for OpenCL, flushes and
// waits until the acquire has completed.
void acquireSharedPositions(cl_mem positions);

// The waited hand-back of a shared run: releases `positions` to GL, flushes and waits.
void releaseSharedPositions(cl_mem positions);
