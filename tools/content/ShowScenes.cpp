/*
 * Writes each of the seven built scenes to its FBX file under the run's scenes folder.
 */
#include "tools/content/ShowScenes.h"

#include "tools/content/SceneKit.h"

bool writeShowScenes(const std::string& runDir)
{
    std::string dir = runDir + "/scenes/";
    // The && chain stops at the first failed save, so later scenes are not written.
    return saveScene(openingScene(), dir + "scene1u.fbx") && saveScene(cityScene(), dir + "scene2b.fbx") &&
           saveScene(rocketsScene(), dir + "scene2.fbx") && saveScene(particleGenScene(), dir + "particles.fbx") &&
           saveScene(pistolScene(), dir + "scene3.fbx") && saveScene(greetingsScene(), dir + "scene4.fbx") &&
           saveScene(finaleScene(), dir + "scene5.fbx");
}
