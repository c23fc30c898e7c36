// The program: the launcher, then the show. No command line, settings file or environment of its own.

#include "core/Launcher.h"
#include "core/Log.h"
#include "core/Window.h"
#include "demo/Demo.h"

int main()
{
    int choice = runLauncher();
    if (choice == kLauncherNothingToLaunch)
        errorLog << launcherProblem << std::endl;
    if (choice < 0)
        errorLog << "launcher: no display to show the dialog on" << std::endl;
    if (choice == 0)
        return 0;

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
    return 0;
}
