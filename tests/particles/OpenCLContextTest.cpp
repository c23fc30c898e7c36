// The OpenCL context on the machine's runtime (PoCL here): platform and device choice with its log
// lines (fake platform lists for vendors the machine lacks), kernel builds with their side files
// and failure reports, and the assertion's report and stop.

#include "ClTestSupport.h"
#include "particles/GlClSharing.h"
#include "particles/OclRuntime.h"
#include "particles/OpenCLContext.h"
#include "particles/ParticleKernels.h"
#include "render/HashString.h"

#include "TestTag.h"
#include "TestUser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ---- A fake platform list in front of the real runtime ----------------------------------------

struct FakePlatform {
    std::string vendor;
    std::string version;
    cl_device_type kinds;  // the device types it answers for (0: none), each with the real platform's devices
};

// Read by every fake entry point below. useFakePlatforms replaces it whole.
std::vector<FakePlatform> fakePlatforms;
// Only the addresses of these bytes matter: fake platform i answers to the id &fakePlatformIds[i],
// and fakeIndex maps an id back to i.
char fakePlatformIds[8];
// Its address is the id of the device that refuses a context.
char fakeDeviceId;
// When set, fakeGetDeviceIds puts the refusing device before the real ones, at index 0.
bool prependRefusingDevice = false;
// The fakes forward through this copy of the real function table, never through oclRuntime, which
// useFakePlatforms points at the fakes themselves.
OclRuntime realRuntime = realOclRuntime();

// Asks for one id only, the machine's first platform. Every fake platform hands out its devices,
// and its id replaces the fake one in a context's properties.
cl_platform_id realPlatform()
{
    cl_platform_id platform = nullptr;
    realRuntime.getPlatformIds(1, &platform, nullptr);
    return platform;
}

// A linear search over the fake list. Any id not taken from fakePlatformIds gives -1, which
// callers turn into CL_INVALID_PLATFORM.
int fakeIndex(cl_platform_id id)
{
    for (size_t i = 0; i < fakePlatforms.size(); ++i)
        if (reinterpret_cast<cl_platform_id>(&fakePlatformIds[i]) == id)
            return static_cast<int>(i);
    return -1;
}

// Follows the OpenCL query convention. The size including the terminating NUL goes to sizeRet, and
// the buffer is filled only if it holds that much. For example, "Mesa" reports 5 and needs size of
// at least 5.
cl_int answerString(const std::string& text, size_t size, void* value, size_t* sizeRet)
{
    if (sizeRet)
        *sizeRet = text.size() + 1;
    if (value) {
        if (size < text.size() + 1)
            return CL_INVALID_VALUE;
        std::memcpy(value, text.c_str(), text.size() + 1);
    }
    return CL_SUCCESS;
}

// count gets the full number of fake platforms even when n is smaller, so a caller can ask for the
// count first and the ids second.
cl_int fakeGetPlatformIds(cl_uint n, cl_platform_id* ids, cl_uint* count)
{
    if (count)
        *count = static_cast<cl_uint>(fakePlatforms.size());
    if (fakePlatforms.empty())
        return -1001;  // CL_PLATFORM_NOT_FOUND_KHR, as the ICD loader reports no platform
    // Writes at most n ids and none when ids is null.
    for (cl_uint i = 0; ids && i < n && i < fakePlatforms.size(); ++i)
        ids[i] = reinterpret_cast<cl_platform_id>(&fakePlatformIds[i]);
    return CL_SUCCESS;
}

// Only the vendor and version queries are answered; any other query gets CL_INVALID_VALUE.
cl_int fakeGetPlatformInfo(cl_platform_id id, cl_platform_info what, size_t size, void* value, size_t* sizeRet)
{
    const int i = fakeIndex(id);
    if (i < 0)
        return CL_INVALID_PLATFORM;
    const FakePlatform& p = fakePlatforms[static_cast<size_t>(i)];
    if (what == CL_PLATFORM_VENDOR)
        return answerString(p.vendor, size, value, sizeRet);
    if (what == CL_PLATFORM_VERSION)
        return answerString(p.version, size, value, sizeRet);
    return CL_INVALID_VALUE;
}

// A fake platform answers a request when its kinds share a bit with the requested type. For
// example, the mixed cpu|gpu platform answers a GPU request with the machine's CPU devices.
cl_int fakeGetDeviceIds(cl_platform_id id, cl_device_type type, cl_uint n, cl_device_id* devices, cl_uint* count)
{
    const int i = fakeIndex(id);
    if (i < 0)
        return CL_INVALID_PLATFORM;
    std::vector<cl_device_id> list;
    // Kinds of 0 never match, so the list stays empty and the call ends in CL_DEVICE_NOT_FOUND
    // with count set to 0.
    if ((fakePlatforms[static_cast<size_t>(i)].kinds & type) != 0) {
        cl_uint realCount = 0;
        // The usual two-call pattern on the real runtime: count first, then fill. An empty real
        // platform leaves the list empty even when the kinds match.
        if (realRuntime.getDeviceIds(realPlatform(), CL_DEVICE_TYPE_ALL, 0, nullptr, &realCount) == CL_SUCCESS &&
            realCount > 0) {
            if (prependRefusingDevice)
                list.push_back(reinterpret_cast<cl_device_id>(&fakeDeviceId));
            std::vector<cl_device_id> real(realCount);
            realRuntime.getDeviceIds(realPlatform(), CL_DEVICE_TYPE_ALL, realCount, real.data(), nullptr);
            list.insert(list.end(), real.begin(), real.end());
        }
    }
    if (count)
        *count = static_cast<cl_uint>(list.size());
    if (list.empty())
        return CL_DEVICE_NOT_FOUND;
    // Copies at most n devices; with devices null only the count is given.
    for (cl_uint k = 0; devices && k < n && k < list.size(); ++k)
        devices[k] = list[k];
    return CL_SUCCESS;
}

// The refusing device reports its name and an empty string for every other query. Real devices are
// answered by the real runtime.
cl_int fakeGetDeviceInfo(cl_device_id device, cl_device_info what, size_t size, void* value, size_t* sizeRet)
{
    if (device == reinterpret_cast<cl_device_id>(&fakeDeviceId)) {
        if (what == CL_DEVICE_NAME)
            return answerString("Refusing GPU", size, value, sizeRet);
        return answerString("", size, value, sizeRet);
    }
    return realRuntime.getDeviceInfo(device, what, size, value, sizeRet);
}

cl_context fakeCreateContext(const cl_context_properties* properties, cl_uint n, const cl_device_id* devices,
                             OclContextNotify notify, void* user, cl_int* err)
{
    // Only a one-device context on the refusing device is refused. That is what makes init move on
    // to the next device.
    if (n == 1 && devices[0] == reinterpret_cast<cl_device_id>(&fakeDeviceId)) {
        *err = CL_INVALID_DEVICE;
        return nullptr;
    }
    std::vector<cl_context_properties> real;
    // Properties come as key/value pairs ending in a 0 key. The fake platform id under
    // CL_CONTEXT_PLATFORM is swapped for the real platform, and every other pair passes through
    // unchanged.
    for (const cl_context_properties* p = properties; *p; p += 2) {
        real.push_back(p[0]);
        real.push_back(p[0] == CL_CONTEXT_PLATFORM ? reinterpret_cast<cl_context_properties>(realPlatform()) : p[1]);
    }
    // The terminating zero the real runtime needs to find the end of the list.
    real.push_back(0);
    return realRuntime.createContext(real.data(), n, devices, notify, user, err);
}

// Points the whole runtime table at the fakes. TearDown restores the real table after each test.
void useFakePlatforms(std::vector<FakePlatform> platforms, bool refusingFirstDevice = false)
{
    fakePlatforms = std::move(platforms);
    prependRefusingDevice = refusingFirstDevice;
    oclRuntime = OclRuntime{fakeGetPlatformIds, fakeGetPlatformInfo, fakeGetDeviceIds, fakeGetDeviceInfo,
                            fakeCreateContext};
}

// Splits text at newlines without keeping them; a trailing newline adds no empty last line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Everything init prints to stdout comes back as the returned text.
std::string initAndCapture()
{
    testing::internal::CaptureStdout();
    oclContext.init();
    return testing::internal::GetCapturedStdout();
}

// A scratch folder for one test under the build tree, made empty, with a kernels/ folder inside.
fs::path scratchDir(const std::string& name)
{
    // Falls back to the system temp folder when the variable is unset.
    const char* binaryDir = std::getenv("TARVEX_BINARY_DIR");
    fs::path dir = fs::path(binaryDir ? binaryDir : fs::temp_directory_path().string()) / "tests" / "particles" /
                   "scratch" / name;
    // Creates the folder and its kernels/ subfolder. Existing contents stay, so tests that need a
    // clean state remove files themselves.
    fs::create_directories(dir / "kernels");
    return dir;
}

void writeFile(const fs::path& path, const std::string& text)
{
    // trunc replaces any earlier content, and binary keeps the bytes as given.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

class OpenCLContextTest : public testing::Test {
protected:
    // Runs after every test, failed ones too, so a fake runtime never carries into the next test.
    void TearDown() override { oclRuntime = realOclRuntime(); }
};

}  // namespace

// ---- Platform and device choice ----------------------------------------------------------------

struct PlatformCase {
    const char* what;
    std::vector<FakePlatform> platforms;
    std::vector<std::string> expectedLines;  // from "Initializing OpenCL" up to the "On device: " line
};

// Fake platforms hand out the machine's own devices (PoCL's CPU here) as whatever type they claim,
// so each choice also makes a real context and queue.
TEST_F(OpenCLContextTest, PlatformLinesAndChoice)
{
    // Each fake platform hands out the same real devices. Only the vendor string, the version and
    // the claimed kinds tell them apart.
    const cl_device_type gpu = CL_DEVICE_TYPE_GPU, cpu = CL_DEVICE_TYPE_CPU;
    const FakePlatform intelGpu{"Intel(R) Corporation", "OpenCL 1.2 Intel", gpu};
    const FakePlatform intelCpu{"Intel(R) Corporation", "OpenCL 2.1 Intel CPU", cpu};
    const FakePlatform otherGpu{"Other Vendor", "OpenCL 1.1 Other", gpu};
    // Differs from the Intel vendor only by case. The expected lines show it gets no Intel
    // treatment.
    const FakePlatform lowerIntel{"intel corp", "OpenCL 1.1 lower", gpu};
    const FakePlatform pocl{"The pocl project", "OpenCL 3.0 PoCL", cpu};
    const FakePlatform mixed{"Mixed Vendor", "OpenCL 1.2 Mixed", cpu | gpu};
    // Kinds of 0 make a listed platform that answers no device request.
    const FakePlatform empty{"Mesa", "OpenCL 1.1 Mesa", 0};
    const std::string noGpuLine = "OpenCL: the platform has no GPU device; using its other devices";
    // Each case lists the platforms in order and the log lines init must print before its "On
    // device: " line.
    const std::vector<PlatformCase> cases = {
        {"Intel first", {intelGpu, otherGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.2 Intel by Intel(R) Corporation",
          "INTEL SUCKS! TRYING TO USE GPU PLATFORM", "OCL Platform", "OpenCL 1.1 Other by Other Vendor",
          "Using OpenCL 1.1 Other by Other Vendor"}},
        {"Intel second", {otherGpu, intelGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.1 Other by Other Vendor", "OCL Platform",
          "OpenCL 1.2 Intel by Intel(R) Corporation", "INTEL SUCKS! TRYING TO USE GPU PLATFORM",
          "Using OpenCL 1.1 Other by Other Vendor"}},
        {"single other", {otherGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.1 Other by Other Vendor",
          "Using OpenCL 1.1 Other by Other Vendor"}},
        {"lower-case intel is no match", {lowerIntel, otherGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.1 lower by intel corp", "OCL Platform",
          "OpenCL 1.1 Other by Other Vendor", "Using OpenCL 1.1 lower by intel corp"}},
        {"platform without devices passed over", {empty, otherGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.1 Mesa by Mesa", "OCL Platform",
          "OpenCL 1.1 Other by Other Vendor", "OpenCL: OpenCL 1.1 Mesa by Mesa has no device; passed over",
          "Using OpenCL 1.1 Other by Other Vendor"}},
        {"a GPU vendor listed after PoCL", {pocl, otherGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 3.0 PoCL by The pocl project", "OCL Platform",
          "OpenCL 1.1 Other by Other Vendor", "Using OpenCL 1.1 Other by Other Vendor"}},
        {"a platform with CPU and GPU devices after PoCL", {pocl, mixed},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 3.0 PoCL by The pocl project", "OCL Platform",
          "OpenCL 1.2 Mixed by Mixed Vendor", "Using OpenCL 1.2 Mixed by Mixed Vendor"}},
        {"an Intel GPU before PoCL's CPU", {intelGpu, pocl},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.2 Intel by Intel(R) Corporation",
          "INTEL SUCKS! TRYING TO USE GPU PLATFORM", "OCL Platform", "OpenCL 3.0 PoCL by The pocl project",
          "OpenCL: no platform other than Intel's has a GPU device; using Intel's",
          "Using OpenCL 1.2 Intel by Intel(R) Corporation"}},
        {"an Intel GPU after PoCL's CPU", {pocl, intelGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 3.0 PoCL by The pocl project", "OCL Platform",
          "OpenCL 1.2 Intel by Intel(R) Corporation", "INTEL SUCKS! TRYING TO USE GPU PLATFORM",
          "OpenCL: no platform other than Intel's has a GPU device; using Intel's",
          "Using OpenCL 1.2 Intel by Intel(R) Corporation"}},
        {"another vendor's GPU beats an Intel GPU listed first", {intelGpu, pocl, otherGpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.2 Intel by Intel(R) Corporation",
          "INTEL SUCKS! TRYING TO USE GPU PLATFORM", "OCL Platform", "OpenCL 3.0 PoCL by The pocl project",
          "OCL Platform", "OpenCL 1.1 Other by Other Vendor", "Using OpenCL 1.1 Other by Other Vendor"}},
        {"no GPU anywhere: PoCL before Intel's CPU", {intelCpu, pocl},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 2.1 Intel CPU by Intel(R) Corporation",
          "INTEL SUCKS! TRYING TO USE GPU PLATFORM", "OCL Platform", "OpenCL 3.0 PoCL by The pocl project",
          "Using OpenCL 3.0 PoCL by The pocl project", noGpuLine}},
        {"PoCL alone", {pocl},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 3.0 PoCL by The pocl project",
          "Using OpenCL 3.0 PoCL by The pocl project", noGpuLine}},
        {"only Intel's CPU has a device", {empty, intelCpu},
         {"Initializing OpenCL", "OCL Platform", "OpenCL 1.1 Mesa by Mesa", "OCL Platform",
          "OpenCL 2.1 Intel CPU by Intel(R) Corporation", "INTEL SUCKS! TRYING TO USE GPU PLATFORM",
          "OpenCL: OpenCL 1.1 Mesa by Mesa has no device; passed over",
          "OpenCL: no platform other than Intel's has a device; using Intel's",
          "Using OpenCL 2.1 Intel CPU by Intel(R) Corporation", noGpuLine}},
    };
    // init runs again for each case on fresh fake platforms, so every case also builds a real
    // context and queue.
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.what);
        useFakePlatforms(c.platforms);
        const std::vector<std::string> output = lines(initAndCapture());
        // Everything from the first "On device: " line on is left out of the comparison; the
        // device name depends on the machine.
        const auto device = std::find_if(output.begin(), output.end(),
                                         [](const std::string& line) { return line.rfind("On device: ", 0) == 0; });
        EXPECT_EQ(std::vector<std::string>(output.begin(), device), c.expectedLines);
        // Every listed platform is recorded, including ones passed over for having no device.
        EXPECT_EQ(oclContext.platforms.size(), c.platforms.size());
        EXPECT_FALSE(oclContext.devices.empty());
        EXPECT_TRUE(oclContext.context);
        EXPECT_TRUE(oclContext.queue);
        EXPECT_EQ(oclContext.workGroupSize, 256);
    }
}

// No fakes here: the machine's own platforms are used, so only the shape of the log is checked.
TEST_F(OpenCLContextTest, RealRuntimeUsesItsDeviceAndSaysWhichWays)
{
    const std::vector<std::string> output = lines(initAndCapture());
    ASSERT_GE(output.size(), 6u);
    EXPECT_EQ(output[0], "Initializing OpenCL");
    EXPECT_EQ(output[1], "OCL Platform");
    // The third line reads "<version> by <vendor>". The "Using" line must repeat it exactly, which
    // holds when the first listed platform is chosen.
    const std::string versionByVendor = output[2];
    EXPECT_NE(versionByVendor.find(" by "), std::string::npos);
    bool sawUsing = false, sawDevice = false, sawSharing = false;
    for (const std::string& line : output) {
        sawUsing |= line == "Using " + versionByVendor;
        // "On device: " is 11 characters, so a longer line carries a non-empty device name.
        sawDevice |= line.rfind("On device: ", 0) == 0 && line.size() > 11;
        sawSharing |= line.rfind("OpenCL: GL buffer sharing by ", 0) == 0;
    }
    EXPECT_TRUE(sawUsing);
    EXPECT_TRUE(sawDevice);
    EXPECT_TRUE(sawSharing);
    ASSERT_FALSE(oclContext.devices.empty());
    cl_device_id queueDevice = nullptr;
    clGetCommandQueueInfo(oclContext.queue.get(), CL_QUEUE_DEVICE, sizeof queueDevice, &queueDevice, nullptr);
    // The queue must sit on the device at deviceIndex, not merely on some device of the context.
    EXPECT_EQ(queueDevice, oclContext.devices[static_cast<size_t>(oclContext.deviceIndex)]);
    EXPECT_EQ(oclContext.workGroupSize, 256);
    // A platform without a GPU (PoCL's CPU device here) is used with its other devices, and says so.
    cl_device_type type = 0;
    clGetDeviceInfo(queueDevice, CL_DEVICE_TYPE, sizeof type, &type, nullptr);
    const bool saidOtherDevices =
        std::find(output.begin(), output.end(), "OpenCL: the platform has no GPU device; using its other devices") !=
        output.end();
    // The line appears exactly when the chosen device has no GPU bit in its type.
    EXPECT_EQ(saidOtherDevices, (type & CL_DEVICE_TYPE_GPU) == 0);
}

TEST_F(OpenCLContextTest, SecondDeviceTakesOverWhenTheFirstRefusesAContext)
{
    // One GPU platform whose device list starts with the refusing device and continues with the
    // real ones.
    useFakePlatforms({{"Other Vendor", "OpenCL 1.1 Other", CL_DEVICE_TYPE_GPU}}, true);
    const std::vector<std::string> output = lines(initAndCapture());
    // Index 0 refused the context, so the first real device, at index 1, is used.
    EXPECT_EQ(oclContext.deviceIndex, 1);
    // The device line names the first device even though the second is used.
    EXPECT_NE(std::find(output.begin(), output.end(), "On device: Refusing GPU"), output.end());
    cl_device_id queueDevice = nullptr;
    clGetCommandQueueInfo(oclContext.queue.get(), CL_QUEUE_DEVICE, sizeof queueDevice, &queueDevice, nullptr);
    EXPECT_EQ(queueDevice, oclContext.devices[1]);

    // Builds go to the second device as well.
    enterKernelScratch("SecondDeviceTakesOver");
    ClRef<cl_program> program;
    oclContext.buildProgram(program, "kernels/seedStreams.cl");
    cl_build_status status = CL_BUILD_NONE;
    // The build status is asked of devices[1]. A build for another device would leave no
    // successful status for it.
    clGetProgramBuildInfo(program.get(), oclContext.devices[1], CL_PROGRAM_BUILD_STATUS, sizeof status, &status,
                          nullptr);
    EXPECT_EQ(status, CL_BUILD_SUCCESS);
}

TEST_F(OpenCLContextTest, NoPlatformIsFatal)
{
    const fs::path out = scratchDir("NoPlatformIsFatal") / "stdout.txt";
    // An empty list makes fakeGetPlatformIds return -1001, and init must stop with exit code 1.
    useFakePlatforms({});
    // The body runs in a child. Its stdout goes to a file so the parent can read the report, and
    // exit code 9 marks a failed redirect, apart from the expected 1.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            oclContext.init();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_NE(readWholeFile(out).find("Critical Error\nThere isn't any OpenCL platform available!\n"),
              std::string::npos);
}

TEST_F(OpenCLContextTest, OnlyPlatformsWithoutDevicesIsFatal)
{
    const fs::path out = scratchDir("OnlyPlatformsWithoutDevicesIsFatal") / "stdout.txt";
    // A platform exists but answers no device, and it draws the same message as having no platform
    // at all.
    useFakePlatforms({{"Mesa", "OpenCL 1.1 Mesa", 0}});
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            oclContext.init();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_NE(readWholeFile(out).find("There isn't any OpenCL platform available!"), std::string::npos);
}

namespace {

// True when a child of this process may see a /tmp of its own and act as another user (root with
// the right to make a mount namespace).
bool canGiveAChildItsOwnTmp()
{
    // Only root can make a mount namespace, so anyone else gets false without trying.
    if (::geteuid() != 0)
        return false;
    // The attempt happens in a throwaway child so this process keeps its own mounts. The child's
    // exit code 0 means both unshare and the private remount worked.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// PoCL comes up without a device when it cannot make its kernel cache folder: the message names the
// folder PoCL uses, what stands in the way and what to set, rather than only that there is no
// platform. Each case runs in a child process, where PoCL starts afresh and reads the environment.
TEST_F(OpenCLContextTest, PoclWithoutItsCacheFolderIsNamedInTheMessage)
{
    const fs::path out = scratchDir("PoclWithoutItsCacheFolder") / "stdout.txt";
    // Another user's run of PoCL without HOME left /tmp/pocl, which PoCL makes with mode 0700. The
    // child sees this folder as its /tmp, and the user it acts as has no HOME.
    const fs::path ownTmp = fs::temp_directory_path() / ("tarvex-tmp-" + testsupport::testTag());
    // Probed once, before the folder below is set up, so a machine that cannot do it builds
    // nothing.
    const bool ownTmpPossible = canGiveAChildItsOwnTmp();
    if (ownTmpPossible) {
        fs::remove_all(ownTmp);
        fs::create_directories(ownTmp / "pocl");
        ASSERT_EQ(::chmod(ownTmp.c_str(), 0755), 0);
        ASSERT_EQ(::chown((ownTmp / "pocl").c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
        ASSERT_EQ(::chmod((ownTmp / "pocl").c_str(), 0700), 0);
    }
    const std::string hint = "; set POCL_CACHE_DIR to a folder this user can write)";
    const struct {
        const char* what;
        bool ownTmp;
        std::string expected;
    } cases[] = {
        {"a HOME that is not a folder", false,
         "PoCL cannot make its kernel cache folder /dev/null/.cache/pocl/kcache (/dev/null/.cache: Not a directory)" +
             hint},
        {"no HOME, and another user's /tmp/pocl", true,
         "PoCL cannot make its kernel cache folder /tmp/pocl/kcache (/tmp/pocl/kcache: Permission denied, /tmp/pocl "
         "belongs to user 12345)" +
             hint},
    };
    // Collects the cases not run, so the test ends as skipped rather than passing quietly.
    std::string skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ownTmp && !ownTmpPossible) {
            skipped += std::string(" ") + c.what + " (needs root and a mount namespace);";
            continue;
        }
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout))
                    std::_Exit(9);
                // Before the runtime's first call in this process: PoCL reads them when it starts.
                unsetenv("XDG_CACHE_HOME");
                unsetenv("POCL_CACHE_DIR");
                if (c.ownTmp) {
                    // In the child: a private mount namespace, ownTmp bound over /tmp, then a
                    // switch to kNobody. Any failed step exits 8, which fails the expected exit
                    // code 1.
                    if (::unshare(CLONE_NEWNS) != 0 ||
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                        ::mount(ownTmp.c_str(), "/tmp", nullptr, MS_BIND, nullptr) != 0 ||
                        !testsupport::becomeUser(testsupport::kNobody))
                        std::_Exit(8);
                    // Without HOME the cache folder is looked for under /tmp, which here is the
                    // other user's folder.
                    unsetenv("HOME");
                } else {
                    // /dev/null is not a folder, so .cache cannot be made under it.
                    setenv("HOME", "/dev/null", 1);
                }
                oclContext.init();
            },
            testing::ExitedWithCode(1), "");
        const std::string report = readWholeFile(out);
        // A missing no-device line means PoCL was not among the platforms. GTEST_SKIP returns from
        // the whole test, so later cases are not run.
        if (report.find("Portable Computing Language has no device: clGetDeviceIDs gave -1") == std::string::npos)
            GTEST_SKIP() << "no PoCL among the platforms: " << report;
        EXPECT_NE(report.find("Critical Error\nThere isn't any OpenCL platform available! ("), std::string::npos)
            << report;
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    }
    if (ownTmpPossible) {
        // The diagnostic made nothing: the other user's folder is as it was, and alone.
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(ownTmp))
            entries.push_back(entry.path().lexically_relative(ownTmp).string());
        EXPECT_EQ(entries, std::vector<std::string>{"pocl"});
        fs::remove_all(ownTmp);
    }
    // Reached only when every case that ran matched; the skipped list then turns the result into a
    // skip.
    if (!skipped.empty())
        GTEST_SKIP() << "not run:" << skipped;
}

// PoCL comes up with a kernel cache folder it cannot write in (another user's), then fails every
// build with a log that gives no cause: the report adds what stands in the way and what to set.
TEST_F(OpenCLContextTest, PoclBuildInAnotherUsersCacheFolderSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    // A fresh folder per test tag, removed first so a leftover from an earlier run cannot change
    // the outcome.
    const fs::path dir = fs::temp_directory_path() / ("tarvex-cache-" + testsupport::testTag());
    const fs::path cache = dir / "kcache";
    fs::remove_all(dir);
    fs::create_directories(dir / "kernels");
    // The cache folder exists but belongs to kOtherUser with mode 0700, so the user the child
    // becomes cannot write in it.
    fs::create_directories(cache);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chown(cache.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
    ASSERT_EQ(::chmod(cache.c_str(), 0700), 0);
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    // The real source is copied in, so only the cache folder can make the build fail.
    writeFile(dir / "kernels" / "seedStreams.cl", readWholeFile(std::string(runDir) + "/kernels/seedStreams.cl"));
    const fs::path out = scratchDir("PoclBuildInAnotherUsersCacheFolder") / "stdout.txt";
    // In the child: POCL_CACHE_DIR is set before the runtime's first call and the working
    // directory is changed so the relative kernels/ path resolves in dir. Only then does the child
    // become kNobody.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            setenv("POCL_CACHE_DIR", cache.c_str(), 1);
            if (::chdir(dir.c_str()) != 0 || !testsupport::becomeUser(testsupport::kNobody))
                std::_Exit(8);
            oclContext.init();
            ClRef<cl_program> program;
            oclContext.buildProgram(program, "kernels/seedStreams.cl");
        },
        testing::ExitedWithCode(1), "");
    // The report is read and the folder removed before any check, so an early skip or failed
    // ASSERT leaves nothing behind.
    const std::string report = readWholeFile(out);
    fs::remove_all(dir);
    if (report.find("by The pocl project") == std::string::npos)
        GTEST_SKIP() << "no PoCL among the platforms: " << report;
    const std::string head = "Critical Error\nkernels/seedStreams.cl build failed:\n";
    // The explanation must come after the head, among the build log lines.
    const size_t at = report.find(head);
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_NE(report.find("\nPoCL cannot write in its kernel cache folder " + cache.string() +
                              " (Permission denied, " + cache.string() +
                              " belongs to user 12345); set POCL_CACHE_DIR to a folder this user can write\n",
                          at + head.size()),
              std::string::npos)
        << report;
}

// ---- Kernel builds ------------------------------------------------------------------------------

TEST_F(OpenCLContextTest, BuildWritesHashAndBinarySideFilesAndRewritesThem)
{
    const fs::path dir = scratchDir("SideFiles");
    const char* runDir = std::getenv("TARVEX_RUN_DIR");
    ASSERT_NE(runDir, nullptr);
    const std::string source = readWholeFile(std::string(runDir) + "/kernels/seedStreams.cl");
    ASSERT_FALSE(source.empty());
    writeFile(dir / "kernels" / "seedStreams.cl", source);
    writeFile(dir / "kernels" / "empty.cl", "");
    // Removed so the first build must write both side files itself.
    fs::remove(dir / "kernels" / "seedStreams.clh");
    fs::remove(dir / "kernels" / "seedStreams.clb");
    ensureOclContext();
    // buildProgram takes paths relative to the working directory, so the side files land in this
    // scratch folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);

    // The second run starts with stale side files, which shows a build rewrites them instead of
    // keeping what is there.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ClRef<cl_program> program;
        testing::internal::CaptureStdout();
        oclContext.buildProgram(program, "kernels/seedStreams.cl");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "kernels/seedStreams.cl build succeeded\n");

        // The .clh file holds the 32-bit source hash, low byte first. For example, 0x11223344 is
        // stored as the bytes 44 33 22 11.
        const uint32_t hash = hashString(source);
        const std::string expectedHash = {static_cast<char>(hash & 0xFF), static_cast<char>((hash >> 8) & 0xFF),
                                          static_cast<char>((hash >> 16) & 0xFF), static_cast<char>(hash >> 24)};
        EXPECT_EQ(readWholeFile("kernels/seedStreams.clh"), expectedHash);

        // One size and one pointer are passed, so this reads the binary of a single-device program
        // into binary's storage.
        size_t size = 0;
        clGetProgramInfo(program.get(), CL_PROGRAM_BINARY_SIZES, sizeof size, &size, nullptr);
        std::string binary(size, '\0');
        unsigned char* pointer = reinterpret_cast<unsigned char*>(binary.data());
        clGetProgramInfo(program.get(), CL_PROGRAM_BINARIES, sizeof pointer, &pointer, nullptr);
        EXPECT_GT(size, 0u);
        // The .clb file holds exactly the binary the runtime reports for the program.
        EXPECT_EQ(readWholeFile("kernels/seedStreams.clb"), binary);

        // The next build rewrites whatever the side files hold.
        writeFile("kernels/seedStreams.clh", "stale side file");
        writeFile("kernels/seedStreams.clb", "stale");
    }

    // An empty source hashes to 0 and builds as the one zero byte.
    ClRef<cl_program> empty;
    // Four zero bytes in .clh give a hash of 0. A source size of 1 is the terminating NUL alone.
    oclContext.buildProgram(empty, "kernels/empty.cl");
    EXPECT_EQ(readWholeFile("kernels/empty.clh"), std::string(4, '\0'));
    size_t sourceSize = 0;
    clGetProgramInfo(empty.get(), CL_PROGRAM_SOURCE, 0, nullptr, &sourceSize);
    EXPECT_EQ(sourceSize, 1u);
}

TEST_F(OpenCLContextTest, BuildFailureReportsPathAndCompilerLogAndExitsWithOne)
{
    const fs::path dir = scratchDir("BuildFailure");
    // A source that fails to compile because of an undeclared identifier, which the compiler log
    // must name.
    writeFile(dir / "kernels" / "broken.cl", "__kernel void Broken(__global float* x) { x[0] = undefinedName; }\n");
    const fs::path out = dir / "stdout.txt";
    ensureOclContext();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            ClRef<cl_program> program;
            oclContext.buildProgram(program, "kernels/broken.cl");
        },
        testing::ExitedWithCode(1), "");
    const std::string report = readWholeFile(out);
    const std::string head = "Critical Error\nkernels/broken.cl build failed:\n";
    const size_t at = report.find(head);
    ASSERT_NE(at, std::string::npos) << report;
    // The compiler's log must follow the head and mention the undeclared name.
    EXPECT_NE(report.find("undefinedName", at + head.size()), std::string::npos) << report;
    // A failed build writes no hash side file.
    EXPECT_FALSE(fs::exists(dir / "kernels" / "broken.clh"));
}

TEST_F(OpenCLContextTest, MissingSourceAssertsNamingTheFileAndStopsWithoutExitHandlers)
{
    const fs::path dir = scratchDir("MissingSource");
    const fs::path out = dir / "stdout.txt";
    const fs::path marker = dir / "exit-handler-ran";
    fs::remove(marker);
    ensureOclContext();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Static so the captureless lambda given to atexit can reach it; only a captureless lambda
    // converts to a function pointer.
    static std::string markerPath;
    markerPath = marker.string();
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::_Exit(9);
            // Stands in for the material files written at exit: it must not run.
            std::atexit([] { std::ofstream(markerPath) << "ran"; });
            ClRef<cl_program> program;
            oclContext.buildProgram(program, "kernels/doesNotExist.cl");
        },
        testing::ExitedWithCode(3), "");
    const std::vector<std::string> report = lines(readWholeFile(out));
    // The report is exactly four lines: the expression, the file, the line and the detail naming
    // the source.
    ASSERT_EQ(report.size(), 4u);
    EXPECT_EQ(report[0], "Assertion failure: file.is_open()");
    EXPECT_EQ(report[1], "File: OpenCLContext.cpp");
    ASSERT_EQ(report[2].rfind("Line: ", 0), 0u);
    // The line number varies, so it is only checked to be a positive number.
    EXPECT_GT(std::atoi(report[2].c_str() + 6), 0);
    EXPECT_EQ(report[3], "Kernel source kernels/doesNotExist.cl: No such file or directory");
    // No marker file means the stop skipped the handlers registered with atexit.
    EXPECT_FALSE(fs::exists(marker));
}

// Whatever is wrong with a kernel source, the assertion's report ends with a line naming the file:
// one that cannot be read stops at the build; an empty one builds, and its first kernel cannot be made.
TEST_F(OpenCLContextTest, UnusableSourcesAreNamedUnderTheAssertion)
{
    const fs::path dir = scratchDir("UnusableSources");
    // A folder named like a source, which cannot be read as a file.
    fs::create_directories(dir / "kernels" / "folder.cl");
    writeFile(dir / "kernels" / "empty.cl", "");
    writeFile(dir / "kernels" / "huge.cl", "");
    // Grows the file to 64 MiB without writing data. The size alone must be refused against the 16
    // MiB limit.
    fs::resize_file(dir / "kernels" / "huge.cl", 64u * 1024u * 1024u);  // sparse
    const fs::path out = dir / "stdout.txt";
    ensureOclContext();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const struct {
        const char* source;
        std::string expression;
        std::string detail;
    } cases[] = {
        {"kernels/folder.cl", "file.is_open()", "Kernel source kernels/folder.cl: is a directory"},
        {"kernels/huge.cl", "file.is_open()", "Kernel source kernels/huge.cl: is 64 MiB, more than the 16 MiB accepted"},
        {"kernels/empty.cl", "oclContext.err == CL_SUCCESS",
         "Kernel SeedStreams can't be made from kernels/empty.cl (OpenCL error -46)"},
    };
    // Each case runs in its own child. Building and then making SeedStreams stops at whichever
    // step first fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EXIT(
            {
                if (!std::freopen(out.c_str(), "w", stdout))
                    std::_Exit(9);
                ClRef<cl_program> program;
                oclContext.buildProgram(program, c.source);
                ClRef<cl_kernel> kernel;
                createParticleKernel(kernel, program, "SeedStreams");
            },
            testing::ExitedWithCode(3), "");
        std::vector<std::string> report = lines(readWholeFile(out));
        // The empty source builds and prints its success line first. That line is dropped so the
        // assertion report lines up with the other cases.
        if (c.expression != "file.is_open()") {  // the empty source got as far as its build
            ASSERT_FALSE(report.empty());
            EXPECT_EQ(report.front(), c.source + std::string(" build succeeded"));
            report.erase(report.begin());
        }
        // Four lines remain in every case. Only the expression and the detail are compared,
        // because the file and line lines do not depend on the source.
        ASSERT_EQ(report.size(), 4u) << readWholeFile(out);
        EXPECT_EQ(report[0], "Assertion failure: " + c.expression);
        EXPECT_EQ(report[3], c.detail);
    }
}
