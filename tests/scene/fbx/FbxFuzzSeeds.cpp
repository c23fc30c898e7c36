// Writes the fuzzer's seed corpus (our own files) into the directory given as the argument.
#include "FbxAsciiFixture.h"
#include "FbxTestFiles.h"
#include "FbxTestScene.h"

#include "scene/fbx/FbxFile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fbx_fuzz_seeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    FbxRecord records = fbxSceneToRecords(makeTestScene());
    writeBytes(dir + "/scene-7400.fbx", fbxWriteBinary(records, 7400));
    writeBytes(dir + "/scene-7500.fbx", fbxWriteBinary(records, 7500));
    writeBytes(dir + "/scene-ascii.fbx", kAsciiScene);
    // Compressed arrays that each read as far more than they take: mutations of their counts probe
    // the bound on what one file may decode to.
    writeBytes(dir + "/compressed-zeros.fbx",
               fbxBinaryWithRecord("A", fbxCompressedZeroArray(200000) + fbxCompressedZeroArray(200000), 2));
    return 0;
}
