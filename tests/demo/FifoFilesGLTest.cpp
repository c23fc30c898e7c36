// Every kind of file the program opens, with a FIFO (named pipe) in its place. Opening a FIFO the
// plain way waits for the other end, so any open that does not check first hangs this test, which
// CTest then stops at its timeout. A FIFO is never a usable file: an input that must be there ends
// the start naming it, an optional one is passed over, and an output is skipped, the FIFO left.
#include "DemoTestSupport.h"

#include "core/Audio.h"
#include "render/TextFile.h"
#include "render/Texture.h"
#include "render/Texture3D.h"
#include "scene/Mesh.h"
#include "scene/SceneImport.h"

#include <sys/stat.h>

#include <functional>

using demotest::DemoGlTest;
namespace fs = std::filesystem;

namespace {

void makeFifo(const fs::path& path)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

}  // namespace

TEST_F(DemoGlTest, AFifoInPlaceOfAnyFileNeverHangs)
{
    // Inputs that must be there: the start ends with a message naming the file.
    for (const char* fifo : {"textures/pipe.jpg", "textures/masked_alpha.png", "textures/lightmaps/pipe.exr",
                             "textures/pipe.png", "shaders/pipe.vert", "scenes/pipe.fbx", "kernels/pipe.cl"})
        makeFifo(fifo);
    demotest::writeSolidJpeg("textures/masked.jpg", 8, 8, {10, 20, 30});
    const struct {
        const char* what;
        std::function<void()> open;
        std::string message;
    } fatal[] = {
        {"texture", [] { Texture().load("pipe", 0, false, false); },
         "Can't open texture image: textures/pipe.jpg (is not a regular file)"},
        {"alpha mask", [] { Texture().load("masked", 0, false, false); },
         "Can't open alpha image: textures/masked_alpha.png (is not a regular file)"},
        {"lightmap", [] { Texture().load("pipe.exr", 0, false, false); },
         "Can't open lightmap: textures/lightmaps/pipe.exr (is not a regular file)"},
        {"look-up strip", [] { Texture3D lut{0}; Texture3D::load(lut, "pipe.png"); },
         "Unable to load Texture3D: textures/pipe.png from disk (is not a regular file)"},
        {"shader source", [] { readTextFile("shaders/pipe.vert", true); },
         "File shaders/pipe.vert doesn't exist (is not a regular file)"},
        {"scene", [] { loadFbxScene("scenes/pipe.fbx", nullptr); },
         "Call to FbxImporter::Initialize() failed.\nError returned: fbx: cannot open scenes/pipe.fbx (is not a regular file)"},
    };
    for (const auto& c : fatal) {
        SCOPED_TRACE(c.what);
        EXPECT_FATAL(c.open(), c.message);
    }
    // A kernel source is checked by the OpenCL assertion, which stops the process with status 3.
    EXPECT_EXIT(
        {
            ClRef<cl_program> program;
            oclContext.buildProgram(program, "kernels/pipe.cl");
        },
        testing::ExitedWithCode(3), "");

    // The music: not a file to play ("Failed to init BASS" at start-up).
    makeFifo("snd.mp3");
    std::vector<int16_t> samples;
    int channels = 0;
    long rate = 0;
    std::string problem;
    EXPECT_FALSE(decodeMp3("snd.mp3", samples, channels, rate, problem));
    EXPECT_EQ(problem, "is not a regular file");

    // A track that cannot be opened reads as empty, as a missing one.
    makeFifo("sync/sync_pipe.track");
    {
        SyncDevice device("sync/sync");
        EXPECT_TRUE(device.getTrack("pipe")->keys.empty());
    }

    // A material file is optional on reading and skipped on writing; so are the kernel side files.
    makeFifo("materials/pipe.material");
    {
        Mesh mesh;
        mesh.name = "pipe";
        mesh.materials.resize(1);
        mesh.materials[0].diffuse = 0.5f;
        mesh.loadMaterials();
        EXPECT_EQ(mesh.materials[0].diffuse, 0.5f);
        mesh.saveMaterials();
    }
    demotest::ensureDemoOclContext();
    makeFifo("kernels/seedStreams.clh");
    makeFifo("kernels/seedStreams.clb");
    ClRef<cl_program> program;
    oclContext.buildProgram(program, "kernels/seedStreams.cl");
    EXPECT_NE(program.get(), nullptr);

    // The log: off, while the program runs on.
    makeFifo("log/log.txt");
    fs::current_path("log");
    {
        Log log;
        EXPECT_EQ(log.file.fd, -1);
    }
    fs::current_path("..");

    for (const char* fifo : {"sync/sync_pipe.track", "materials/pipe.material", "kernels/seedStreams.clh", "kernels/seedStreams.clb", "log/log.txt"})
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo) << fifo;
}
