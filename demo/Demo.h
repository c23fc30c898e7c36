#pragma once
// The one application object: the engine state first, then every resource of every part of the
// show, held by value. It has static storage (demo/Demo.cpp) and is destroyed after the logs and
// after the window is gone; only the sound output is closed after it (core/StaticOrder.h).
// Construction touches nothing (no GL, no OpenCL, no file, no log line); destruction runs the
// members' destructors backwards, so every Mesh writes its material file and the OpenCL handles are
// released. Its methods are the start-up, the shared set-up, the six parts' set-ups and renderers,
// and the main loop.
//
// Members are grouped by the part they belong to and their order is part of the design: it fixes
// the order of construction and of destruction (where two meshes share a name, the material file
// of the one declared first is written last and wins).

#include "core/EngineState.h"
#include "core/MusicClock.h"
#include "demo/Overlay.h"
#include "demo/Strand.h"
#include "particles/ClRef.h"
#include "particles/ConeEmitter.h"
#include "particles/CurlNoise.h"
#include "particles/OpenCLHeaders.h"
#include "particles/ParticleSystem.h"
#include "render/FrameBuffer.h"
#include "render/PostProcess.h"
#include "render/Shader.h"
#include "render/Texture.h"
#include "render/UniformBlock.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Mesh.h"

#include <vector>

struct FbxScene;
struct SyncTrack;
struct TwBar;

class Demo {
public:
    EngineState engine;  // must stay first: every subsystem reaches it through engine()

    // Early members of parts one and two.
    TwBar* modelTweakBar = nullptr;     // "Model Tweak Bar"
    TwBar* sceneTwoBar = nullptr;       // "Scene Two"
    FbxScene* particleGenScene = nullptr;  // "scenes/particles.fbx"

    // Part two's particle generator.
    Shader particleGenShader;
    Camera particleGenCamera;
    FrameBuffer particleGenFbo;  // "Particle gen FBO", 64 x 64
    Mesh particleGenMesh;        // "puff1" of the generator scene
    Light partTwoLight;

    // The shared mesh shaders. edgesScreen and edgesScreenThree are built by parts two and six.
    Shader textureOnly;
    Shader celShading;
    Shader celShadingLightmap;
    Shader edgesScreen;
    Shader edgesScreenOne;
    Shader edgesScreenThree;
    Shader diffuse;
    Shader zPass;

    // The shared passes.
    PostProcess toneMaping;
    UniformBlock toneMappingParams;  // "ToneMappingParams"; member 4 is rewritten every frame
    PostProcess passThrough;

    // The framebuffer table.
    FrameBuffer glowLeftFbo;       // "Glow Left FBO", half size
    FrameBuffer glowRightFbo;      // "Glow Right FBO", half size
    FrameBuffer glowCombinedFbo;   // "Glow combined FBO"
    FrameBuffer zPassFbo;          // "Z Pass FBO"
    FrameBuffer mainHdrFbo;        // "Main HDR FBO"
    FrameBuffer particlesFbo;      // "Particles FBO"
    FrameBuffer ssaaZPassFbo;      // "2X SSAA Z Pass FBO", window size / 0.7
    FrameBuffer ssaaMainHdrFbo;    // "2X SSAA Main HDR FBO", window size / 0.7

    // Track references; the device owns the tracks.
    SyncTrack* exposureTrack = nullptr;  // "Exposure": the tone mapping's average luminance
    SyncTrack* partTrack = nullptr;      // "Part": which part's renderer draws the frame; 7 ends the show
    SyncTrack* usedCameraTrack = nullptr;          // "usedCamera" (part one)
    SyncTrack* creditFadeTracks[4][3] = {};        // part one: credits mesh i, fades One, Two, Three

    // Part one.
    FbxScene* partOneScene = nullptr;
    Camera partOneCamera;
    Light partOneLight;
    Mesh podlozeMesh;
    Shader creditsShader;
    Mesh ksywaMeshes[4];
    Mesh logoMesh;
    Mesh kartkiMeshes[23];

    // The mask over every part's frame.
    Overlay maskOverlay;  // "foreground"

    // Shared particle resources.
    CurlNoise curlNoise;
    ClRef<cl_kernel> linearForceKernel;               // never run
    ClRef<cl_kernel> setLifeRandomizedLimiterKernel;
    ClRef<cl_kernel> setColorFromLifeKernel;
    ClRef<cl_kernel> setSizeColorTrailsKernel;        // made by part two
    FbxScene* partTwoCityScene = nullptr;  // "scenes/scene2b.fbx"
    FbxScene* partTwoScene = nullptr;      // "scenes/scene2.fbx"
    SyncTrack* curCamTrack = nullptr;      // "curCam": the camera of parts two, four and six

    // Part two. Arrays are sized to what the show loads.
    Camera partTwoCameras[9];
    std::vector<Camera*> partTwoCameraList;
    int partTwoCurrentCamera = 0;
    Mesh rocketMeshes[5];
    Mesh groundMesh;
    Mesh cityGroundMesh;
    Mesh skydomeMesh;
    // The eight building groups of the city, 4, 10, 13, 7, 10, 7, 7 and 7 meshes.
    Mesh buildingGroupOne[4];
    Mesh buildingGroupTwo[10];
    Mesh buildingGroupThree[13];
    Mesh buildingGroupFour[7];
    Mesh buildingGroupFive[10];
    Mesh buildingGroupSix[7];
    Mesh buildingGroupSeven[7];
    Mesh buildingGroupEight[7];
    ParticleSystem missileSystem;
    ConeEmitter missileEmitters[5];

    // Part three.
    FbxScene* partThreeScene = nullptr;
    Camera partThreeCamera;
    Light partThreeLight;
    TwBar* sceneThreeBar = nullptr;
    Overlay backgroundOverlay;  // "background"
    Mesh berettaMesh;
    Mesh puffMesh;
    Mesh flashLeftMesh;
    Mesh flashFrontMesh;
    SyncTrack* muzzleFlashOneTrack = nullptr;
    SyncTrack* muzzleFlashTwoTrack = nullptr;

    // Part four.
    Shader greetShading;
    Shader edgesScreenTwo;
    FbxScene* partFourScene = nullptr;
    Light partFourLight;
    TwBar* sceneFourBar = nullptr;
    Camera partFourCameras[2];
    std::vector<Camera*> partFourCameraList;
    int partFourCurrentCamera = 0;
    Mesh greetsMesh;
    Mesh greetMeshes[8];
    ParticleSystem greetParticles;       // buffers "One" ... "Eight": group g is buffer g - 1
    SyncTrack* groupDrawTracks[8] = {};  // "rOne" ... "rEight": group drawn while above 0.5
    SyncTrack* groupStepTracks[8] = {};  // "dOne" ... "dEight": group simulated while above 0.5
    SyncTrack* groupXPosTracks[8] = {};  // "XPosGroup1" ... "XPosGroup8": horizontal placement

    // Part six.
    FbxScene* partSixScene = nullptr;
    Camera partSixCameras[6];
    std::vector<Camera*> partSixCameraList;
    int partSixCurrentCamera = 0;
    Light partSixLight;
    TwBar* sceneFiveBar = nullptr;
    PostProcess glowBlur;
    PostProcess glowCombine;
    Strand strandOne;  // hangs from its anchor to "koncowka"
    Strand strandTwo;  // hangs from its anchor to "koncowkaTwo"
    Mesh armsMesh;
    Mesh koncowkaMesh;
    Mesh koncowkaTwoMesh;
    Mesh robotMesh;
    Mesh ringMesh;
    Mesh buildingMesh;
    Mesh buildingGlowMesh;
    Texture sparkTexture;  // "spark"
    Shader spriteThree;
    Shader spriteTwo;
    SyncTrack* sparkSpawnTracks[2] = {};        // "SpawnPOne", "SpawnPTwo": pool k emits above 0.5
    SyncTrack* sparkRotationTracks[2][3] = {};  // "POneRX", "POneRY", "POneRZ"; "PTwoRX", ...: degrees

    // Part five.
    Overlay pictureOverlay;  // "picture"

    Demo() = default;  // every member empty; nothing outside the object is touched
    Demo(const Demo&) = delete;
    Demo& operator=(const Demo&) = delete;

    void initEngine();             // window, GL, OpenCL, timeline, audio and the music, in start-up order
    void createPostProcessQuad();  // the full-screen quad and the shared post-processing vertex shader
    void initSharedResources();    // what the parts share: shaders, framebuffers, passes, kernels, tracks, mask
    void initPartOne();
    void initPartTwo();
    void initPartThree();
    void initPartFour();
    void initPartFive();  // the "picture" overlay
    void initPartSix();
    void renderPartOne();
    void renderPartTwo();
    void renderPartThree();
    void renderPartFour();
    void renderPartFive();  // the picture, tone-mapped, under the mask
    void renderPartSix();
    void run();  // plays the show; returns on Escape or a closed window, exits at the timeline's end
    // One frame of the main loop up to the swap, from two readings of the music position in seconds
    // (the row's taken a little after the time's): the clock, the "Exposure" upload and the renderer
    // the "Part" track picks. Returns that pick; the caller swaps, or ends the show when it says so.
    PartChoice drawFrame(double timeReading, double rowReading);
};

extern Demo demo;
