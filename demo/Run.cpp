#include "demo/Demo.h"

#include "core/Audio.h"
#include "core/MusicClock.h"
#include "core/OutOfMemory.h"
#include "core/Window.h"
#include "core/timeline/SyncDevice.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdlib>

void Demo::run()
{
    // The audio output runs from its opening; the music starts here, so time starts near 0
    // however long the set-ups took.
    playMusic(engine.music);
    setMusicVolume(engine.music, 20.0f);
    engine.previousTime = 0.0f;

    do {
        const double timeReading = musicPosition(engine.music);
        // A second reading, a little later than the time's.
        const double rowReading = musicPosition(engine.music);
        const PartChoice choice = drawFrame(timeReading, rowReading);
        // The last frame of the timeline is drawn but never shown.
        if (choice.endShow) {
            noteProcessExiting();
            std::exit(0);
        }

        // The swap takes the window's events: Escape held now or pressed during this frame ends it.
        swapBuffers();
        updateAudio();
    } while (!keyDown(GLFW_KEY_ESCAPE) && windowOpen());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

PartChoice Demo::drawFrame(double timeReading, double rowReading)
{
    advanceClock(engine, timeReading);
    engine.row = rowAt(rowReading);

    // Every frame, whichever part runs: the exposure reaches the tone mapping in the frame it is read.
    toneMappingParams.members[4].value[0] = exposureTrack->valueAt(engine.row);
    toneMappingParams.upload();

    const PartChoice choice = choosePart(partTrack->valueAt(engine.row));
    switch (choice.renderer) {
    case 1: renderPartOne(); break;
    case 2: renderPartTwo(); break;
    case 3: renderPartThree(); break;
    case 4: renderPartFour(); break;
    case 5: renderPartFive(); break;
    case 6: renderPartSix(); break;
    default: break;
    }
    return choice;
}
