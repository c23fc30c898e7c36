// The program: the launcher, then the show. No command line, settings file or environment of its own.

#include "core/Launcher.h"
#include "core/Log.h"
#include "core/OutOfMemory.h"
#include "core/StaticOrder.h"
#include "core/Window.h"
#include "demo/Demo.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs before every other static object of the program, the logs (which open "log.txt") included.
struct ProcessStart {
    ProcessStart()
    {
        // A descriptor the starter left closed (`tarvex >&-`) would go to the first file opened,
        // and standard output would write into "log.txt" a second time. /dev/null takes its place.
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
            if (fcntl(fd, F_GETFD) == -1) {
                const int opened = open("/dev/null", O_RDWR);
                if (opened >= 0 && opened != fd) {
                    dup2(opened, fd);
                    close(opened);
                }
            }
        // Without the signal, a write past the file-size limit (ulimit -f) fails as one to a full
        // disk does: the log stops and the material files, replaced only when written whole, stay.
        std::signal(SIGXFSZ, SIG_IGN);
        endOutOfMemoryThroughErrorLog();
    }
};

const ProcessStart processStart STATIC_ORDER(kStaticProcessStart);

}  // namespace

int main()
{
    // Every static object is built by now: from here an exit, whoever calls it, is noted before
    // any of them is destroyed.
    noteExitWhenItBegins();
    int choice = runLauncher();
    if (choice == kLauncherNothingToLaunch)
        errorLog << launcherProblem << std::endl;
    if (choice < 0)
        errorLog << "launcher: no display to show the dialog on" << std::endl;
    if (choice == 0) {
        noteProcessExiting();
        return 0;
    }

    demo.engine.width = launcherSettings.width;
    demo.engine.height = launcherSettings.height;
    demo.engine.fullscreen = launcherSettings.fullscreen;
    demo.engine.vsync = launcherSettings.vsync;

    demo.initEngine();
    demo.initSharedResources();
    demo.initPartOne();
    demo.initPartTwo();
    demo.initPartThree();
    demo.initPartFour();
    demo.initPartFive();
    demo.initPartSix();
    demo.run();

    terminateWindowLibrary();
    noteProcessExiting();
    return 0;
}
