#pragma once
// The engine state every subsystem reads: the first members of the one Demo object.
// Subsystems include this header, not the Demo's, and reach the state through engine().
// Everything starts as zero, false or none (the Demo has static storage and its constructor
// leaves these alone) until the start-up step that sets it.

#include <cstdint>

class Shader;
class FrameBuffer;
class FbxManager;
struct SyncDevice;
struct MusicStream;

struct EngineState {
    int width;                         // window size in pixels, from the launcher
    int height;
    float particlesFboDivisor;         // size divisor of the particle framebuffer; 1.0 after start-up
    bool fullscreen;                   // from the launcher
    bool vsync;
    Shader* currentShader;             // program most recently made current (compared by identity)
    FrameBuffer* currentFrameBuffer;   // framebuffer a renderer last recorded; depth source of mesh drawing
    int nextUniformBlockBinding;       // next free uniform-buffer binding point
    uint32_t quadVbo;                  // full-screen quad: 6 vertices of (x, y, z, u, v)
    uint32_t postProcessVertexShader;  // compiled "shaders/postProcess.vert"
    FbxManager* fbxManager;            // scene-import manager; never released
    SyncDevice* syncDevice;            // timeline device, base path "sync/sync"; never released
    MusicStream* music;                // the "snd.mp3" stream
    float previousTime;                // music time of the previous frame, seconds
    float time;                        // music time of this frame, seconds
    float deltaTime;                   // time - previousTime
    double row;                        // timeline row of this frame
    float accumulatedTime;             // sum of deltaTime, consumed by the parts in fixed steps
};

// The engine state of the one Demo. Defined beside the Demo; tests that run without the Demo link
// a stand-in (tests/support).
EngineState& engine();
