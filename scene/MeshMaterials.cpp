// The material file of a mesh and the tweak-bar entries of its selected material.
#include "scene/Mesh.h"

#include "core/Log.h"
#include "core/TweakBar.h"
#include "core/WriteTarget.h"
#include "scene/MaterialFile.h"
#include "scene/TextModeCodec.h"

namespace {

std::string materialFilePath(const std::string& meshName)
{
    return "materials/" + meshName + ".material";
}

// Entry name suffixes in the order the entries are removed.
const char* const kRemovalOrder[] = {"l", "s", "d", "sp", "sh", "ew", "eo", "se", "dga", "dgb", "dgc", "dgd", "ct", "rs"};

}  // namespace

void Mesh::loadMaterials()
{
    const std::string path = materialFilePath(name);
    // Behind another user's link that may not be followed, the file is neither read nor saved:
    // the same look as the save's at exit decides. The file is read where that look found it, so
    // that a link put in its place meanwhile is not followed either.
    const WriteTarget target = findWriteTarget(path);
    if (target.linkRefused) {
        materialFileLeftAlone = true;
        infoLog << "scene: material file " << path << " is behind another user's link (" << target.problem
                << "); it is left as it is at exit" << std::endl;
        return;
    }
    // Each record byte is stored in at most two; what follows the last record is never used.
    const DataFile file = readTextModeFile(target, 2 * kMaterialRecordSize * materials.size() + 2);
    if (file.missing)
        return;
    if (!file.problem.empty()) {
        // Its tuned values are unknown here: written at exit, the defaults would replace them. The
        // line is written now, as the logs are closed by the time the meshes are destroyed.
        materialFileLeftAlone = true;
        infoLog << "scene: material file " << path << " cannot be read (" << file.problem
                << "); it is left as it is at exit" << std::endl;
        return;
    }
    unpackMaterialRecords(file.bytes, materials);
}

void Mesh::saveMaterials() const
{
    if (name.empty() || materialFileLeftAlone)
        return;
    writeTextModeFile(materialFilePath(name), packMaterialRecords(materials));
}

void Mesh::updateTweakBar(TwBar* bar)
{
    if (shownMaterial == selectedMaterial)
        return;
    // A mesh without materials has nothing to show; pointing the bar into a material that does
    // not exist would write through a dangling pointer.
    if (materials.empty())
        return;
    if (shownMaterial != 777)
        for (const char* suffix : kRemovalOrder)
            TwRemoveVar(bar, (name + suffix).c_str());
    shownMaterial = selectedMaterial;
    const unsigned int last = static_cast<unsigned int>(materials.size()) - 1;
    if (selectedMaterial > last) {
        selectedMaterial = last;
        shownMaterial = last;
    }
    Material& m = materials[selectedMaterial];
    auto entry = [&](const char* suffix) { return name + suffix; };
    const std::string label = "label='" + name + " - " + m.name + "(" + std::to_string(materials.size()) + ")'";
    TwAddButton(bar, entry("l").c_str(), nullptr, nullptr, label.c_str());
    TwAddVarRW(bar, entry("s").c_str(), TW_TYPE_UINT32, &selectedMaterial, "label = 'Material no.'");
    TwAddVarRW(bar, entry("d").c_str(), TW_TYPE_FLOAT, &m.diffuse, "label = 'DiffuseFactor' step=0.001");
    TwAddVarRW(bar, entry("sp").c_str(), TW_TYPE_COLOR3F, &m.specular, "label = 'Specular'");
    TwAddVarRW(bar, entry("sh").c_str(), TW_TYPE_FLOAT, &m.shininess, "label = 'Shininess' step=0.10");
    TwAddVarRW(bar, entry("ew").c_str(), TW_TYPE_FLOAT, &m.edgeWidth, "label = 'Edge width' step=0.0001");
    TwAddVarRW(bar, entry("eo").c_str(), TW_TYPE_FLOAT, &m.edgeOverhang, "label = 'Edge overhang' step=0.001");
    TwAddVarRW(bar, entry("dga").c_str(), TW_TYPE_FLOAT, &m.dgA, "label = 'Diffuse gradient A' min=0 step=0.01");
    TwAddVarRW(bar, entry("dgb").c_str(), TW_TYPE_FLOAT, &m.dgB, "label = 'Diffuse gradient B' min=0 step=0.01");
    TwAddVarRW(bar, entry("dgc").c_str(), TW_TYPE_FLOAT, &m.dgC, "label = 'Diffuse gradient C' min=0 step=0.01");
    TwAddVarRW(bar, entry("dgd").c_str(), TW_TYPE_FLOAT, &m.dgD, "label = 'Diffuse gradient D' min=0 step=0.01");
    TwAddVarRW(bar, entry("ct").c_str(), TW_TYPE_FLOAT, &m.creaseThreshold,
               "label = 'Crease threshold' step=0.01 min=-0.01 max=3.15");
    TwAddVarRW(bar, entry("rs").c_str(), TW_TYPE_FLOAT, &m.renderSilhouettes,
               "label = 'Render silhouettes?' step=1 min=0 max=2");
    TwAddSeparator(bar, entry("se").c_str(), nullptr);
}
