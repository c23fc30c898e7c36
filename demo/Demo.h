#pragma once
// The one application object: the engine state first, then what the show's parts share and own.
// It has static storage (demo/Demo.cpp) and is destroyed last of the system's objects, after the
// logs and after the window is gone. Its methods are the start-up, the shared set-up, the six
// parts' set-ups and renderers, and the main loop.

#include "core/EngineState.h"

struct SyncTrack;

class Demo {
public:
    EngineState engine;  // must stay first: every subsystem reaches it through engine()

    SyncTrack* partTrack;      // "Part": which part's renderer draws the frame; 7 ends the show
    SyncTrack* exposureTrack;  // "Exposure": the tone mapping's average luminance

    void initEngine();             // window, GL, timeline, audio and the music, in start-up order
    void createPostProcessQuad();  // the full-screen quad and the shared post-processing vertex shader
    void initSharedResources();    // what the parts share: framebuffers, passes, tracks
    void initPartOne();
    void initPartTwo();
    void initPartThree();
    void initPartFour();
    void initPartFive();
    void initPartSix();
    void renderPartOne();
    void renderPartTwo();
    void renderPartThree();
    void renderPartFour();
    void renderPartFive();
    void renderPartSix();
    void run();  // plays the show; returns on Escape or a closed window, exits at the timeline's end
};

extern Demo demo;
