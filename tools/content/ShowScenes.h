#pragma once
// The seven scenes of the show, one per file under "scenes/". Each builds an FbxScene with the
// nodes the parts look up, one animation stack with one layer, and textures named after
// ShowTextures.h. Scenes whose document comment says "Lightwave" use y-up axes (mode 0).

#include "scene/fbx/FbxScene.h"

#include <string>

FbxScene openingScene();    // scenes/scene1u.fbx: cards, credits plates, camera, light
FbxScene cityScene();       // scenes/scene2b.fbx: buildings, streets, ground, sky
FbxScene rocketsScene();    // scenes/scene2.fbx: nine cameras and five rockets
FbxScene particleGenScene();  // scenes/particles.fbx: the sprite generator and part two's light
FbxScene pistolScene();     // scenes/scene3.fbx: the pistol with its flashes
FbxScene greetingsScene();  // scenes/scene4.fbx: the stage, eight words, two cameras
FbxScene finaleScene();     // scenes/scene5.fbx: robot, ring, towers, end pieces, six cameras

// Writes all seven into runDir + "/scenes/"; false on the first failure.
bool writeShowScenes(const std::string& runDir);
