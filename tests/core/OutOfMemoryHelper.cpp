// A small program with the program's static order, for tests of running out of memory where a
// forked test process cannot go: before the error log is built, during exit, after the logs are
// gone. TARVEX_OOM_CASE names where memory runs out (an allocation that fails, uncaught):
//   construction     in the constructor of a static object built before the error log
//   destruction      in the destructor of one destroyed after the error log, main having returned
//   after-fatal      there too, on the way out of a fatal error
//   exit-elsewhere   in the destructor of one destroyed before the error log, exit(0) called
//                    by someone who notes nothing (a library); the exit must end there, so the
//                    destructors after it print that they ran
//   main             in main, while snd.mp3 is read
//   stuck-exit       in main, with a thread holding a lock for ever that an exit-time destructor takes
//   decoder          mpg123 reports it while decoding snd.mp3

#include "core/Audio.h"
#include "core/Log.h"
#include "core/OutOfMemory.h"
#include "core/StaticOrder.h"

#include <dlfcn.h>
#include <mpg123.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

bool isCase(const char* name)
{
    const char* chosen = std::getenv("TARVEX_OOM_CASE");
    return chosen && std::string(chosen) == name;
}

// An allocation that fails, as one does when memory has run out.
[[noreturn]] __attribute__((noinline)) void failAllocation()
{
    throw std::bad_alloc();
}

pthread_mutex_t heldForEver = PTHREAD_MUTEX_INITIALIZER;

// The program's own first static object: the handler for an uncaught std::bad_alloc.
struct ProcessStart {
    ProcessStart() { endOutOfMemoryThroughErrorLog(); }
};
const ProcessStart processStart STATIC_ORDER(kStaticProcessStart);

// Built before the error log and destroyed after it, as the Demo is.
struct LikeTheDemo {
    LikeTheDemo()
    {
        if (isCase("construction"))
            failAllocation();
    }
    ~LikeTheDemo()
    {
        if (isCase("destruction") || isCase("after-fatal"))
            failAllocation();
        if (isCase("stuck-exit"))
            pthread_mutex_lock(&heldForEver);
        if (isCase("exit-elsewhere")) {
            [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, "exit went on\n", 13);
        }
    }
};
const LikeTheDemo likeTheDemo STATIC_ORDER(kStaticDemo);

// Built after the error log and destroyed before it.
struct LastBuilt {
    LastBuilt() {}
    ~LastBuilt()
    {
        if (isCase("exit-elsewhere"))
            failAllocation();
    }
};
const LastBuilt lastBuilt STATIC_ORDER(kStaticVertexAttributeNames);

bool decoderFails = false;

}  // namespace

// The decoder's reads come here first (this executable's definition wins over the library's); in
// the decoder case, every read after the first fails as the library's does when memory runs out.
extern "C" int mpg123_read(mpg123_handle* handle, void* out, size_t size, size_t* done)
{
    using Read = int (*)(mpg123_handle*, void*, size_t, size_t*);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "mpg123_read"));
    static int calls = 0;
    if (isCase("decoder") && ++calls > 1) {
        decoderFails = true;
        *done = 0;
        return MPG123_ERR;
    }
    return real(handle, out, size, done);
}

extern "C" int mpg123_errcode(mpg123_handle* handle)
{
    using ErrorCode = int (*)(mpg123_handle*);
    static const auto real = reinterpret_cast<ErrorCode>(dlsym(RTLD_NEXT, "mpg123_errcode"));
    return decoderFails ? MPG123_OUT_OF_MEM : real(handle);
}

int main()
{
    noteExitWhenItBegins();
    const char* const file = "snd.mp3";
    if (isCase("after-fatal"))
        errorLog << "Failed to open tune" << std::endl;
    if (isCase("exit-elsewhere"))
        std::exit(0);
    if (isCase("main")) {
        const ReadingScope reading(file);
        failAllocation();
    }
    if (isCase("stuck-exit")) {
        pthread_t holder;
        pthread_create(
            &holder, nullptr,
            [](void*) -> void* {
                pthread_mutex_lock(&heldForEver);
                for (;;)
                    pause();
            },
            nullptr);
        while (pthread_mutex_trylock(&heldForEver) == 0)
            pthread_mutex_unlock(&heldForEver);
        failAllocation();
    }
    if (isCase("decoder")) {
        std::vector<int16_t> samples;
        int channels = 0;
        long rate = 0;
        std::string problem;
        decodeMp3(file, samples, channels, rate, problem);
        return 3;  // not reached: the decoder's report ends the process
    }
    noteProcessExiting();
    return 0;
}
