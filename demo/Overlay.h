#pragma once
// A full-screen image overlay: one of a short numbered sequence of frames ("textures/" + base path
// + frame number), drawn as one quad over whatever target the caller has bound, with its look read
// from timeline tracks named after it (name + "oNo", "A", "ccR", "ccG", "ccB", "mX", "mY", "dX",
// "dY"). A plain overlay follows only its frame number and transparency. The frames are
// premultiplied by their alpha masks when loaded and composited with (ONE, ONE_MINUS_SRC_ALPHA).
//
// The overlay owns its frame textures; the tracks belong to the timeline device. Every overlay
// draws with the one shared program `overlayShader`, built by the first Overlay::init.

#include "render/Shader.h"
#include "render/Texture.h"

#include <string>
#include <vector>

struct SyncTrack;

class Overlay {
public:
    std::string name;            // also the prefix of its track names
    std::vector<Texture> frames; // element i is frame number i
    bool plain = false;          // only oNo and A are followed
    SyncTrack* oNo = nullptr;    // frame number, truncated toward zero
    SyncTrack* A = nullptr;      // "transparency"
    SyncTrack* ccR = nullptr;    // "colorCorrection"; not looked up for a plain overlay
    SyncTrack* ccG = nullptr;
    SyncTrack* ccB = nullptr;
    SyncTrack* mX = nullptr;     // "moveX"
    SyncTrack* mY = nullptr;     // "moveY"
    SyncTrack* dX = nullptr;     // "divX"
    SyncTrack* dY = nullptr;     // "divY"

    // Builds the shared program if none exists yet, loads frames 0 .. frameCount - 1 and looks up
    // the tracks (two for a plain overlay, nine otherwise).
    void init(std::string overlayName, std::string basePath, int frameCount, bool plainOverlay);
    // Draws the frame the "oNo" track selects at the frame's row. A number outside the loaded
    // frames is clamped to the nearest one; an overlay without frames draws nothing.
    void draw();
};

// The frame index an "oNo" value selects among frameCount frames: truncated toward zero and
// clamped into 0 .. frameCount - 1 (not-a-number and values beyond the int range convert to
// INT_MIN, as x86's conversion gives them, and so give 0); -1 when there is no frame at all.
int overlayFrameIndex(float trackValue, int frameCount);

// The program every overlay draws with; default until the first Overlay::init.
extern Shader overlayShader;
