#pragma once
// A hanging chain of 128 points simulated on the CPU: Verlet integration under a per-point
// acceleration, then sequential passes of distance constraints between neighbours. All four
// components of a point take part (the owner packs its own value into w).
//
// The strand owns its three point arrays, a sprite shader record and texture loaded for its owner,
// and a GL array buffer sized for its points. Pinning, timing, uploading and drawing are the
// owner's; the GL program and buffer live until the process ends.

#include "render/Shader.h"
#include "render/Texture.h"
#include "render/VectorMath.h"

#include <cstdint>
#include <string>
#include <vector>

// Points a strand holds.
constexpr uint32_t kStrandPoints = 128;

class Strand {
public:
    std::vector<Vec4> points;          // current positions
    std::vector<Vec4> previousPoints;  // positions before the last integrate
    std::vector<Vec4> accelerations;   // applied by the next integrate; the owner rewrites them freely
    uint32_t count = 0;                // points in use; 128 after init
    float timeStep = 0.0f;             // dt of integrate, seconds
    Shader shader;                     // built by init
    Texture texture;                   // loaded by init
    uint32_t vertexBuffer = 0;         // GL array buffer of 128 x 16 bytes for the owner's uploads

    // Copies 128 points of each array, builds the shader and texture and makes the vertex buffer.
    void init(const Vec4* initialPoints, const Vec4* initialPreviousPoints, float dt, const std::string& shaderName,
              const std::string& textureName, const Vec4* initialAccelerations);
    // One Verlet step of every point.
    void integrate();
    // One sweep over the neighbouring pairs from point 0 to the last, pulling each pair to restLength.
    void satisfyConstraints(float restLength);
};

