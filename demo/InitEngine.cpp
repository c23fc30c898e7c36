#include "demo/Demo.h"

#include "core/Audio.h"
#include "core/GlDebugLog.h"
#include "core/Log.h"
#include "core/TweakBar.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"
#include "particles/OpenCLContext.h"
#include "scene/fbx/FbxManager.h"

#include <GL/glew.h>

#include <string>

void Demo::initEngine()
{
    // There is no console window to place on this platform.
    infoLog << "Initializing Tarvex Engine v." << 0.1f << std::endl;

    infoLog << "Initializing GLFW" << std::endl;
    int result = initWindowLibrary();
    if (!result)
        errorLog << "Failed to open window" << result << std::endl;
    result = openWindow(engine.width, engine.height, engine.fullscreen);
    if (!result)
        errorLog << "Failed to open window" << result << std::endl;
    if (engine.vsync)
        enableVSync();
    // The cursor starts visible and keys repeat: both are the window library's defaults here.

    infoLog << "Initializing GLEW" << std::endl;
    hideCursor();
    unsigned int glewResult = initGlEntryPoints();
    if (glewResult != 0)
        errorLog << "Failed to initialize GLEW" << glewResult << std::endl;

    int major = 0;
    int minor = 0;
    glContextVersion(major, minor);
    infoLog << "OpenGL setup complete, using OpenGL version: " << major << " " << minor << std::endl;

    GLuint vertexArray = 0;  // bound for the whole run; every attribute set-up works on it
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    // Point sizes written by shaders count in a core context only with this on.
    glEnable(GL_PROGRAM_POINT_SIZE);

    // The OpenCL context shares buffers with the GL context current now.
    oclContext.init();

    engine.currentShader = nullptr;
    engine.nextUniformBlockBinding = 0;
    createPostProcessQuad();
    engine.particlesFboDivisor = 1.0f;

    infoLog << "Initializing FBX SDK" << std::endl;
    createFbxManager(engine.fbxManager);

    dumpGlDebugLog();

    infoLog << "Initializing AntTweakBar" << std::endl;
    TwInit(TW_OPENGL_CORE, nullptr);
    TwWindowSize(engine.width, engine.height);
    handInputToTweakBars();

    infoLog << "Initializing GNU Rocket" << std::endl;
    engine.syncDevice = new SyncDevice("sync/sync");

    infoLog << "Initializing BASS" << std::endl;
    if (!initAudio())
        errorLog << "Failed to init BASS" << std::endl;
    std::string tuneProblem;
    engine.music = openMusic("snd.mp3", tuneProblem);
    if (!engine.music)
        errorLog << "Failed to open tune: snd.mp3 (" << tuneProblem << ")" << std::endl;

    infoLog << "Engine initialization complete" << std::endl;
}
