/*
 * Appends one curve per channel of a scene node to a curve set, nine in all, taking curves from
 * the first animation stack and its first layer. A channel with no curve gets a constant curve
 * holding the node's static value instead.
 */
#include "scene/NodeAnimation.h"

#include "core/Log.h"
#include "scene/fbx/FbxScene.h"

namespace {

const char* const kChannelProperties[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};

double staticValue(const FbxNode& node, int channel)
{
    // Channels 0 to 2 read translation, 3 to 5 rotation and 6 to 8 scaling; channel 7, for one,
    // gives scaling.y.
    const FbxDouble3& value = channel < 3 ? node.translation : channel < 6 ? node.rotation : node.scaling;
    const int component = channel % 3;
    return component == 0 ? value.x : component == 1 ? value.y : value.z;
}

}  // namespace

void loadNodeAnimation(const FbxScene* scene, AnimCurveSet& set, const std::string& name, float scale, int node)
{
    if (scene->animStacks.size() != 1)
        errorLog << "Multiple animation stacks" << std::endl;
    const FbxAnimStack& stack = scene->animStacks.front();
    if (stack.layers.size() != 1)
        errorLog << "Multiple animation layers" << std::endl;
    const int layer = stack.layers.front();
    if (node < 0) {
        node = fbxFindChild(*scene, 0, name);
        if (node < 0)
            errorLog << name << " not found in scene " << std::endl;
    }
    const FbxNode& source = scene->nodes[static_cast<size_t>(node)];
    // Curves go in channel order, so a set that starts empty holds channel c at index c.
    for (int channel = 0; channel < 9; ++channel) {
        const float channelScale = channel < 3 ? scale : 1.0f;
        const FbxAnimCurve* curve = fbxNodeCurve(*scene, layer, node, kChannelProperties[channel / 3], channel % 3);
        if (curve) {
            set.push_back(AnimCurve::fromFbx(*curve, channel, channelScale));
        } else {
            infoLog << "No animation for property: " << kAnimChannelNames[channel] << std::endl;
            set.push_back({kAnimConstant, channel, {{0.0f, static_cast<float>(staticValue(source, channel)), 0.0f, 0.0f}}});
        }
    }
}
