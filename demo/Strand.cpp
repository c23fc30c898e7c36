/*
 * Sets up a strand and runs its two simulation steps. integrate moves each point using its current
 * and previous positions. satisfyConstraints then corrects the distances between neighbouring
 * points in place.
 */
#include "demo/Strand.h"

#include <GL/glew.h>

#include <cmath>

void Strand::init(const Vec4* initialPoints, const Vec4* initialPreviousPoints, float dt, const std::string& shaderName,
                  const std::string& textureName, const Vec4* initialAccelerations)
{
    // Each of the three source arrays must hold at least kStrandPoints entries.
    points.assign(initialPoints, initialPoints + kStrandPoints);
    previousPoints.assign(initialPreviousPoints, initialPreviousPoints + kStrandPoints);
    accelerations.assign(initialAccelerations, initialAccelerations + kStrandPoints);
    timeStep = dt;
    count = kStrandPoints;
    shader = Shader(shaderName, "same", "same");
    texture.load(textureName, 0, false, false);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The buffer is allocated with no data; the owner's uploads fill it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStrandPoints * sizeof(Vec4)), nullptr, GL_DYNAMIC_DRAW);
}

void Strand::integrate()
{
    const float dt = timeStep;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec4 p = points[i];
        const Vec4 q = previousPoints[i];
        const Vec4 a = accelerations[i];
        const Vec4 s{a.x * dt * dt, a.y * dt * dt, a.z * dt * dt, a.w * dt * dt};
        const Vec4 v{p.x - q.x, p.y - q.y, p.z - q.z, p.w - q.w};
        // Verlet: x + (x − previous) + a·dt². A point at rest with a.y = −9.8 and dt = 1/60 moves
        // about −0.00272.
        points[i] = Vec4{p.x + (v.x + s.x), p.y + (v.y + s.y), p.z + (v.z + s.z), p.w + (v.w + s.w)};
        // Saving the old position afterwards makes this step's displacement the velocity of the
        // next step.
        previousPoints[i] = p;
    }
}

void Strand::satisfyConstraints(float restLength)
{
    for (uint32_t i = 0; i + 1 < count; ++i) {
        Vec4& a = points[i];
        Vec4& b = points[i + 1];
        const Vec4 d{b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w};
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
        const float length = std::sqrt(squared);
        // Two points in the same place give no direction to push along; leave the pair alone
        // rather than fill both with NaN.
        if (length == 0.0f)
            continue;
        // For length 2 and rest length 1, f is 0.5, so each point moves a quarter of d and the
        // pair ends 1 apart.
        const float f = (length - restLength) / length;
        const Vec4 c{d.x * 0.5f * f, d.y * 0.5f * f, d.z * 0.5f * f, d.w * 0.5f * f};
        // Because the sweep updates points in place, a later pair can move a point that was
        // already corrected, so one sweep need not leave every pair at rest length.
        a = Vec4{a.x + c.x, a.y + c.y, a.z + c.z, a.w + c.w};
        b = Vec4{b.x - c.x, b.y - c.y, b.z - c.z, b.w - c.w};
    }
}
