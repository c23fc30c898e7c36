#pragma once
// An emitter riding on an animated mesh instance: each emit() launches one batch of `perEmit`
// particles into a segment of a particle buffer used as a ring, from the instance's position and
// orientation at a given time, with launch speed, jitter, spread, cone rotation offsets and speed
// randomness read from the timeline tracks name + "eA", "eJ", "eS", "eRX", "eRY", "eRZ", "eSR".
// The Demo holds the emitters; they point at its particle system, mesh and tracks (not owned).

#include "render/VectorMath.h"

#include <string>

class ParticleSystem;
class Mesh;
struct SyncDevice;
struct SyncTrack;

class ConeEmitter {
public:
    std::string name;                 // prefix of the track names
    ParticleSystem* system = nullptr; // receives the particles
    Mesh* mesh = nullptr;             // carries the emitter
    int instance = 0;                 // curve set of the mesh
    int bufferIndex = 0;              // buffer of the system
    int segmentIndex = 0;             // segment of that buffer, used as a ring
    int cursor = 0;                   // next batch's start, from the segment's start
    int batchEnd = 0;                 // next batch's end, from the segment's start (cursor + perEmit)
    int perEmit = 0;                  // particles per batch
    Vec4 position{};                  // last batch: emission point (w = 0)
    Vec3 eulerDegrees{};              // last batch: Euler angles in axis mode 0
    Mat3 rotation{};                  // last batch: orientation
    float jitter = 0.0f;              // last batch's values
    float speed = 0.0f;
    float spread = 0.0f;
    SyncTrack* speedTrack = nullptr;  // name + "eA"
    SyncTrack* jitterTrack = nullptr; // name + "eJ"
    SyncTrack* spreadTrack = nullptr; // name + "eS"
    SyncTrack* rotXTrack = nullptr;   // name + "eRX"
    SyncTrack* rotYTrack = nullptr;   // name + "eRY"
    SyncTrack* rotZTrack = nullptr;   // name + "eRZ"
    SyncTrack* srTrack = nullptr;     // name + "eSR"

    // Stores the targets, looks the tracks up and builds EmitFromCone on first use.
    void init(const std::string& emitterName, ParticleSystem* particleSystem, Mesh* carrier, int instanceIndex,
              int buffer, int segment, int particlesPerEmit, SyncDevice* device);
    // Emits one batch with the mesh's curves at `seconds` and the tracks at `row`.
    void emit(float seconds, float row);
};
