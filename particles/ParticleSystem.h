#pragma once
// A particle system: the sprite shader and texture the parts draw with, and its particle groups
// (ParticleBuffer, addressed by index). Its runs work on one buffer at a time:
//   plain runs   (ClearForces, ApplyForces) end with the queue finished;
//   shared runs  (ApplyCurl, UpdatePositions) write the positions GL draws: GL is finished, the
//                positions acquired, the kernel run and finished, the positions released, all
//                waited for, so GL owns complete positions when they return;
//   affector run (runAffector) acquires, runs and releases without waiting; the in-order queue and
//                the next run's GL finish keep the order.
// Run statuses go to oclContext.err and are not checked. The update program and its kernels are
// shared by every system and built by the first init; its ApplyForces kernel belongs to that system.

#include "particles/ClRef.h"
#include "particles/OpenCLHeaders.h"
#include "particles/ParticleBuffer.h"
#include "render/Shader.h"
#include "render/Texture.h"
#include "render/VectorMath.h"

#include <string>
#include <vector>

class CurlNoise;

class ParticleSystem {
public:
    ClRef<cl_kernel> applyForcesKernel;  // only in the system whose init built the update program
    Shader shader;                       // sprite shader
    std::vector<Texture> textures;       // entry 0: the sprite texture
    std::vector<ParticleBuffer> buffers; // the groups; adding one may move the others

    // Builds the sprite shader, loads the sprite texture and, first time only, the update program
    // from "kernels/" + kernelFile ("null": "kernels/updateParticles.cl").
    void init(const std::string& shaderName, const std::string& textureName, const std::string& kernelFile);
    // Appends a buffer of `count` particles and creates it.
    void addBuffer(const std::string& name, int count);

    // forces = 0 (plain run).
    void clearForces(int bufferIndex);
    // Constant force `value` and particleDrag (plain run; this system's ApplyForces kernel).
    void applyForces(int bufferIndex, const Vec4& value);
    // Curl noise of `noise` into forces, weighted by scale * (x, y, z) (shared run).
    void applyCurl(int bufferIndex, const CurlNoise& noise, float scale, float x, float y, float z);
    // Advances the particles over `timeStep` with `value` as the step's parameter (shared run).
    void updatePositions(int bufferIndex, float timeStep, const Vec4& value);
    // Runs an affector kernel on the first segment's particles (affector run).
    void runAffector(const ClRef<cl_kernel>& kernel, int bufferIndex, float value, const Vec4& a, const Vec4& b);
};
