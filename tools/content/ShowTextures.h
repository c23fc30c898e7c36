#pragma once
// Every picture the show reads: sprites, credits plates, overlay frames, the look-up strip,
// the scenes' diffuse textures and the baked lightmaps. Scenes reference the names below, so a
// texture and the material that uses it can never disagree.

#include <string>

namespace tex {

// Diffuse textures ("textures/<name>.jpg").
constexpr const char* kPaper = "paper";
constexpr const char* kFloor = "floorboards";
constexpr const char* kRocket = "rocket";
constexpr const char* kFacades[4] = {"facade1", "facade2", "facade3", "facade4"};
constexpr const char* kStreets = "streets";
constexpr const char* kGround = "ground";
constexpr const char* kSky = "nightsky";
constexpr const char* kGunmetal = "gunmetal";
constexpr const char* kFlash = "flash";
constexpr const char* kStage = "stage";
constexpr const char* kRobot = "robotplates";
constexpr const char* kRing = "ringglow";
constexpr const char* kTower = "tower";
constexpr const char* kGlowWindows = "glowwindows";
constexpr const char* kBrass = "brass";
constexpr const char* kPlate = "plate";

// Lightmaps ("textures/lightmaps/<name>", the name keeps its extension).
constexpr const char* kCityWindowsLm = "city_windows.exr";
constexpr const char* kCityGroundLm = "city_ground.exr";
constexpr const char* kRobotLm = "finale_robot.exr";
constexpr const char* kRingLm = "finale_ring.exr";
constexpr const char* kTowerLm = "finale_tower.exr";
constexpr const char* kGlowLm = "finale_glow.exr";
constexpr const char* kFinaleGroundLm = "finale_ground.exr";

// Windows per facade texture tile along each axis, and tiles per lightmap along each axis:
// a building's lightmap coordinates are its facade coordinates divided by this.
constexpr int kWindowsPerTile = 4;
constexpr int kTilesPerLightmap = 4;

}  // namespace tex

// Writes every texture under runDir + "/textures"; false on the first failure.
bool writeShowTextures(const std::string& runDir);
