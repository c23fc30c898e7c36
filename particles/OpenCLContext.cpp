#include "particles/OpenCLContext.h"

#include "core/DataFile.h"
#include "core/Log.h"
#include "core/StaticOrder.h"
#include "particles/GlClSharing.h"
#include "particles/OclRuntime.h"
#include "particles/PoclCache.h"
#include "render/HashString.h"
#include "render/TextFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

OpenCLContext oclContext STATIC_ORDER(kStaticOclContext);

namespace {

// A platform string without its terminating zero; a failed query leaves it empty.
std::string platformString(cl_platform_id platform, cl_platform_info what)
{
    size_t size = 0;
    if (oclRuntime.getPlatformInfo(platform, what, 0, nullptr, &size) != CL_SUCCESS || size == 0)
        return std::string();
    std::string text(size, '\0');
    if (oclRuntime.getPlatformInfo(platform, what, size, text.data(), nullptr) != CL_SUCCESS)
        return std::string();
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::string deviceName(cl_device_id device)
{
    size_t size = 0;
    if (oclRuntime.getDeviceInfo(device, CL_DEVICE_NAME, 0, nullptr, &size) != CL_SUCCESS || size == 0)
        return std::string();
    std::string text(size, '\0');
    if (oclRuntime.getDeviceInfo(device, CL_DEVICE_NAME, size, text.data(), nullptr) != CL_SUCCESS)
        return std::string();
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

bool isIntel(const std::string& vendor)
{
    return vendor.find("Intel") != std::string::npos;
}

cl_uint deviceCount(cl_platform_id platform, cl_device_type type)
{
    cl_uint count = 0;
    if (oclRuntime.getDeviceIds(platform, type, 0, nullptr, &count) != CL_SUCCESS)
        return 0;
    return count;
}

// The first index of `platforms` whose vendor is (or is not) Intel's and that has a device of
// `type`; -1 when there is none.
int firstPlatform(const std::vector<cl_platform_id>& platforms, bool intel, cl_device_type type)
{
    for (size_t i = 0; i < platforms.size(); ++i)
        if (isIntel(platformString(platforms[i], CL_PLATFORM_VENDOR)) == intel && deviceCount(platforms[i], type) > 0)
            return static_cast<int>(i);
    return -1;
}

// The platform to use: the first one not Intel's that has a GPU device, then the first of Intel's
// with a GPU device; where no platform has a GPU, the first one not Intel's with any device, then
// Intel's. The ICD loader lists platforms in the order it finds their files, so a CPU runtime such
// as PoCL may come before a GPU vendor's. Platforms without any device (registered by runtimes
// installed without hardware) are passed over. -1 when no platform has a device.
int choosePlatform(const std::vector<cl_platform_id>& platforms)
{
    for (cl_platform_id platform : platforms)
        if (deviceCount(platform, CL_DEVICE_TYPE_ALL) == 0)
            infoLog << "OpenCL: " << platformString(platform, CL_PLATFORM_VERSION) << " by "
                    << platformString(platform, CL_PLATFORM_VENDOR) << " has no device; passed over" << std::endl;
    if (const int chosen = firstPlatform(platforms, false, CL_DEVICE_TYPE_GPU); chosen >= 0)
        return chosen;
    if (const int chosen = firstPlatform(platforms, true, CL_DEVICE_TYPE_GPU); chosen >= 0) {
        infoLog << "OpenCL: no platform other than Intel's has a GPU device; using Intel's" << std::endl;
        return chosen;
    }
    if (const int chosen = firstPlatform(platforms, false, CL_DEVICE_TYPE_ALL); chosen >= 0)
        return chosen;
    const int chosen = firstPlatform(platforms, true, CL_DEVICE_TYPE_ALL);
    if (chosen >= 0)
        infoLog << "OpenCL: no platform other than Intel's has a device; using Intel's" << std::endl;
    return chosen;
}

bool isPocl(cl_platform_id platform)
{
    return platformString(platform, CL_PLATFORM_VENDOR) == "The pocl project";
}

// For a failed build's report: on a line of its own, what keeps PoCL from writing its kernel cache
// when the device is PoCL's (it then fails every build with a log that names no cause).
std::string poclBuildHint(cl_device_id device, const std::string& log)
{
    cl_platform_id platform = nullptr;
    if (oclRuntime.getDeviceInfo(device, CL_DEVICE_PLATFORM, sizeof platform, &platform, nullptr) != CL_SUCCESS ||
        !isPocl(platform))
        return std::string();
    const std::string problem = poclCacheProblem(poclCacheFolder());
    if (problem.empty())
        return problem;
    return (log.empty() || log.back() == '\n' ? "" : "\n") + problem;
}

// Which source each built program came from, so that a kernel missing from it can name the file.
std::map<cl_program, std::string>& builtSources()
{
    static std::map<cl_program, std::string> sources;
    return sources;
}

// Why none of the platforms offers a device, for the fatal message: each platform's answer, and
// where PoCL is among them, what keeps it from making its kernel cache (it then has no device).
std::string noDeviceDetail(const std::vector<cl_platform_id>& platforms)
{
    std::string detail;
    bool pocl = false;
    for (cl_platform_id platform : platforms) {
        cl_uint count = 0;
        const cl_int status = oclRuntime.getDeviceIds(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &count);
        detail += detail.empty() ? " (" : "; ";
        detail += platformString(platform, CL_PLATFORM_NAME) + " has no device: clGetDeviceIDs gave " +
                  std::to_string(status);
        pocl = pocl || isPocl(platform);
    }
    if (pocl)
        if (const std::string problem = poclCacheProblem(poclCacheFolder()); !problem.empty())
            detail += "; " + problem;
    return detail.empty() ? detail : detail + ")";
}

// A side file that cannot be opened, or is not a regular file (a FIFO would hang the start), is
// skipped without a message: nothing ever reads it back.
void writeSideFile(const std::string& path, const char* bytes, size_t size)
{
    const OutputFile side = createDataFile(path);
    if (side.fd >= 0)
        writeAllBytes(side.fd, std::string_view(bytes, size));
}

}  // namespace

void oclAssertFailure(const char* expression, const char* file, int line, const std::string& detail)
{
    std::cout << "Assertion failure: " << expression << std::endl;
    std::cout << "File: " << file << std::endl;
    std::cout << "Line: " << line << std::endl;
    if (!detail.empty())
        std::cout << detail << std::endl;
    // Like abort(), but without a core dump: no exit handlers and no static destructors run (no
    // material file is written), and the status is 3, the one abort() gives on Windows.
    std::_Exit(3);
}

std::string programSourcePath(cl_program program)
{
    const auto found = builtSources().find(program);
    return found == builtSources().end() ? std::string() : found->second;
}

std::string kernelFailureDetail(const char* kernelName, cl_program program, cl_int status)
{
    const std::string path = programSourcePath(program);
    return std::string("Kernel ") + kernelName + " can't be made from " + (path.empty() ? "its program" : path) +
           " (OpenCL error " + std::to_string(status) + ")";
}

void OpenCLContext::init()
{
    workGroupSize = 256;
    infoLog << "Initializing OpenCL" << std::endl;

    cl_uint platformCount = 0;
    if (oclRuntime.getPlatformIds(0, nullptr, &platformCount) != CL_SUCCESS || platformCount == 0)
        errorLog << "There isn't any OpenCL platform available!" << std::endl;
    platforms.assign(platformCount, nullptr);
    if (oclRuntime.getPlatformIds(platformCount, platforms.data(), nullptr) != CL_SUCCESS)
        errorLog << "There isn't any OpenCL platform available!" << std::endl;

    for (cl_platform_id platform : platforms) {
        infoLog << "OCL Platform" << std::endl;
        const std::string vendor = platformString(platform, CL_PLATFORM_VENDOR);
        const std::string version = platformString(platform, CL_PLATFORM_VERSION);
        infoLog << version << " by " << vendor << std::endl;
        if (isIntel(vendor))
            infoLog << "INTEL SUCKS! TRYING TO USE GPU PLATFORM" << std::endl;
    }

    const int chosen = choosePlatform(platforms);
    if (chosen < 0)
        errorLog << "There isn't any OpenCL platform available!" << noDeviceDetail(platforms) << std::endl;
    cl_platform_id platform = platforms[static_cast<size_t>(chosen)];
    infoLog << "Using " << platformString(platform, CL_PLATFORM_VERSION) << " by "
            << platformString(platform, CL_PLATFORM_VENDOR) << std::endl;

    cl_device_type type = CL_DEVICE_TYPE_GPU;
    if (deviceCount(platform, CL_DEVICE_TYPE_GPU) == 0) {
        infoLog << "OpenCL: the platform has no GPU device; using its other devices" << std::endl;
        type = CL_DEVICE_TYPE_ALL;
    }
    cl_uint count = 0;
    err = oclRuntime.getDeviceIds(platform, type, 0, nullptr, &count);
    OCL_ASSERT(err == CL_SUCCESS);
    devices.assign(count, nullptr);
    err = oclRuntime.getDeviceIds(platform, type, count, devices.data(), nullptr);
    OCL_ASSERT(err == CL_SUCCESS);

    std::cout << "On device: " << deviceName(devices[0]) << std::endl;

    // One device per context; with several, the first that accepts a context is used.
    for (size_t i = 0; i < devices.size(); ++i) {
        deviceIndex = static_cast<int>(i);
        const std::vector<cl_context_properties> properties = glClContextProperties(platform, devices[i]);
        context.reset(oclRuntime.createContext(properties.data(), 1, &devices[i], nullptr, nullptr, &err));
        if (err == CL_SUCCESS && context)
            break;
    }
    if (err != CL_SUCCESS || !context)
        errorLog << "Error creating OpenCL GPU context!" << std::endl;

    cl_device_id device = devices[static_cast<size_t>(deviceIndex)];
    chooseGlClSharing(device);

    queue.reset(clCreateCommandQueue(context.get(), device, 0, &err));
    OCL_ASSERT(err == CL_SUCCESS);
}

void OpenCLContext::buildProgram(ClRef<cl_program>& program, const std::string& path)
{
    const DataFile file = readDataFile(path, kMaxTextFileBytes);
    if (!file.problem.empty())
        oclAssertFailure("file.is_open()", __FILE_NAME__, __LINE__, "Kernel source " + path + ": " + file.problem);
    // CR LF pairs read as LF, as the Windows C runtime's text mode reads them, so a source saved
    // with CR LF line ends hashes as the same text.
    const std::string source = textFromFileBytes(file.bytes);
    const uint32_t hash = hashString(source);

    // The terminating zero goes with the text: an empty source is a one-byte program.
    const char* text = source.c_str();
    const size_t length = source.size() + 1;
    program.reset(clCreateProgramWithSource(context.get(), 1, &text, &length, nullptr));
    builtSources()[program.get()] = path;

    cl_device_id device = devices[static_cast<size_t>(deviceIndex)];
    err = clBuildProgram(program.get(), 1, &device, nullptr, nullptr, nullptr);
    if (err != CL_SUCCESS) {
        size_t size = 0;
        clGetProgramBuildInfo(program.get(), device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
        std::string log(size, '\0');
        if (size > 0)
            clGetProgramBuildInfo(program.get(), device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
        while (!log.empty() && log.back() == '\0')
            log.pop_back();
        errorLog << path << " build failed:\n" << log << poclBuildHint(device, log) << std::endl;
    }
    infoLog << path << " build succeeded" << std::endl;

    const char hashBytes[4] = {static_cast<char>(hash & 0xFF), static_cast<char>((hash >> 8) & 0xFF),
                               static_cast<char>((hash >> 16) & 0xFF), static_cast<char>((hash >> 24) & 0xFF)};
    writeSideFile(path + "h", hashBytes, sizeof hashBytes);

    cl_uint deviceCountOfProgram = 0;
    clGetProgramInfo(program.get(), CL_PROGRAM_NUM_DEVICES, sizeof deviceCountOfProgram, &deviceCountOfProgram, nullptr);
    if (deviceCountOfProgram == 0)
        return;
    std::vector<size_t> sizes(deviceCountOfProgram, 0);
    clGetProgramInfo(program.get(), CL_PROGRAM_BINARY_SIZES, sizes.size() * sizeof(size_t), sizes.data(), nullptr);
    std::vector<std::vector<unsigned char>> binaries(deviceCountOfProgram);
    std::vector<unsigned char*> pointers(deviceCountOfProgram, nullptr);
    for (size_t i = 0; i < binaries.size(); ++i) {
        binaries[i].resize(sizes[i]);
        pointers[i] = binaries[i].data();
    }
    if (clGetProgramInfo(program.get(), CL_PROGRAM_BINARIES, pointers.size() * sizeof(unsigned char*), pointers.data(),
                         nullptr) != CL_SUCCESS)
        return;
    writeSideFile(path + "b", reinterpret_cast<const char*>(binaries[0].data()), binaries[0].size());
}
