// Part four: eight words that particles spawn on, over a low stage, with two cameras.

#include "tools/content/ShowScenes.h"

#include "scene/fbx/FbxSceneBuild.h"
#include "tools/content/SceneHelpers.h"
#include "tools/content/TextRaster.h"

#include <cmath>

using namespace scenes;

namespace {

// The greetings, one word a group, read in order.
constexpr const char* kWords[8] = {"HELLO", "NIGHT", "OWLS", "KEEP", "ON", "MAKING", "SMALL", "WONDERS"};
// How far each word sits below the usual line. The first and last groups hide the points they
// spawn across a band through the middle of the line (across x = 0, and right of the centre);
// their words sit under that band so no letter loses its middle.
constexpr float kWordDrop[8] = {0.17f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.23f};

// A word as flat cells of its rasterised glyphs: each run of covered pixels in a row becomes a
// quad, so the surface (and so the particles) follows the letter shapes. Local units: letters
// about 0.4 high, centred on x, between y = -0.25 - drop and 0.15 - drop.
MeshBuilder wordSurface(const Font& font, const char* word, float drop)
{
    Image text = rasterizeText(font, word, 64.0f, 2);
    const float unit = 0.4f / 48.0f;
    MeshBuilder m;
    Vec3 n{0, 0, 1};
    for (int y = 0; y < text.height; ++y) {
        int x = 0;
        while (x < text.width) {
            while (x < text.width && text.at(x, y, 0) < 0.5f)
                ++x;
            int start = x;
            while (x < text.width && text.at(x, y, 0) >= 0.5f)
                ++x;
            if (x > start) {
                float x0 = (float(start) - float(text.width) / 2) * unit, x1 = (float(x) - float(text.width) / 2) * unit;
                float y1 = 0.15f - drop - float(y) * unit * 0.9f, y0 = y1 - unit * 0.9f;
                auto c = [&](float px, float py) { return Corner{{px, py, 0}, n, {0.5f, 0.5f}, {0.5f, 0.5f}}; };
                m.quad(c(x0, y0), c(x1, y0), c(x1, y1), c(x0, y1));
            }
        }
    }
    return m;
}

}  // namespace

FbxScene greetingsScene()
{
    FbxScene s;
    s.comment = "Lightwave axes: y up. Part four: greetings.";
    int layer = fbxAddAnimStack(s, "Take 001");

    // The stage: a wide low plinth with two steps, under the words (they stand at z = 40).
    MeshBuilder stage;
    stage.append(box({-80, -42, 10}, {80, -36, 70}, 8.0f), {});
    stage.append(box({-70, -36, 18}, {70, -33, 62}, 8.0f), {});
    stage.append(box({-60, -33, 26}, {60, -31, 54}, 8.0f), {});
    int stageNode = addMeshNode(s, "greets_1", stage, {{"stage", diffusePath(tex::kStage), "", {0.1f, 0.12f, 0.15f}}}, false);
    animate(s, layer, stageNode, "Lcl Rotation", 1, {{0, -3}, {30, 3}});

    Font font = loadFont(kShowFontPath);
    for (int g = 0; g < 8; ++g) {
        MeshBuilder word = font.valid ? wordSurface(font, kWords[g], kWordDrop[g])
                                      : box({-1, -0.2f - kWordDrop[g], 0}, {1, 0.1f - kWordDrop[g], 0.01f}, 1.0f);
        addMeshNode(s, "greet" + std::to_string(g + 1), word, {{"greet", "", "", {1, 1, 1}}}, false);
    }

    int light = fbxAddNode(s, "Light");
    fbxAddLight(s, light, 1, {1.0, 0.82, 0.6}, 110.0);
    s.nodes[static_cast<size_t>(light)].rotation = {-40.0, 20.0, 0.0};

    // Both cameras see both lines of words (the odd ones above, the even ones below) whole, from
    // a little left of the middle where a word appears to the middle where it holds; the wind
    // takes the words out past the right edge. A wide view drifting across, then from bar 75 a
    // lower one from the right.
    int one = fbxAddNode(s, "Camera_(1)");
    fbxAddCamera(s, one, 60.0, 0.001, 1000.0);
    animateCamera(s, layer, one, {{0, {-12, 5, 102}, {-4, 4.5f, 40}}, {15, {0, 6, 100}, {-2, 4.5f, 40}}, {30, {12, 5, 102}, {-4, 4.5f, 40}}});
    int two = fbxAddNode(s, "Camera_(2)");
    fbxAddCamera(s, two, 60.0, 0.001, 1000.0);
    animateCamera(s, layer, two, {{0, {28, -4, 104}, {-4, 0.5f, 40}}, {15, {26, -4, 104}, {-4, 0.5f, 40}}, {30, {12, -6, 102}, {-4, 0.5f, 40}}});
    return s;
}
