// The content generator: writes every file the show reads (scenes, textures, lightmaps, the
// look-up strip, overlay frames, timeline tracks, music) into the folder given on the command
// line, the show's run folder. The output depends on nothing but this program, so two runs
// write the same bytes.

#include "tools/content/FileOutput.h"
#include "tools/content/ShowMusic.h"
#include "tools/content/ShowScenes.h"
#include "tools/content/ShowTextures.h"
#include "tools/content/ShowTimeline.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RUN_DIR\n", argv[0]);
        return 2;
    }
    std::string runDir = argv[1];
    bool ok = makeFolders(runDir + "/materials") || reportFailure("cannot create materials/");
    ok = ok && writeTracks(runDir, showTracks());
    ok = ok && writeShowTextures(runDir);
    ok = ok && writeShowScenes(runDir);
    std::vector<unsigned char> mp3;
    ok = ok && (encodeMp3(composeShowMusic(), 256, mp3) || reportFailure("the MP3 encoder failed"));
    ok = ok && writeBinaryFile(runDir + "/snd.mp3", mp3);
    return ok ? 0 : 1;
}
