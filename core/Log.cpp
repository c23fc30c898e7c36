#include "core/Log.h"

#include "core/Console.h"
#include "core/OutOfMemory.h"
#include "core/StaticOrder.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

Log infoLog STATIC_ORDER(kStaticInfoLog);
ErrorLog errorLog STATIC_ORDER(kStaticErrorLog);

namespace {

bool isManipulator(StreamManipulator m, StreamManipulator wanted)
{
    return m == wanted;
}

const StreamManipulator kEndl = static_cast<StreamManipulator>(std::endl<char, std::char_traits<char>>);
const StreamManipulator kEnds = static_cast<StreamManipulator>(std::ends<char, std::char_traits<char>>);

bool errorLogBuilt = false;

// Long enough for the exit-time work of a show (a material file per mesh, each synced to disk),
// short enough that a process stuck on its way out is seen to end.
constexpr unsigned kExitBoundSeconds = 5;

void endAtOnce(int)
{
    ::_exit(1);
}

// Ends the process with code 1 when the alarm rings, whichever thread takes the signal; this one
// at least does not block it. Allocates nothing.
void armExitWatchdog()
{
    struct sigaction action {};
    action.sa_handler = endAtOnce;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarmOnly;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarmOnly, nullptr);
    alarm(kExitBoundSeconds);
}

}  // namespace

Log::Log() : file(createDataFile("log.txt")) {}

ErrorLog::ErrorLog()
{
    if (this == &errorLog)
        errorLogBuilt = true;
}

ErrorLog::~ErrorLog()
{
    if (this == &errorLog)
        errorLogBuilt = false;
}

bool errorLogAlive()
{
    return errorLogBuilt;
}

Log& Log::operator<<(StreamManipulator manipulator)
{
    if (isManipulator(manipulator, kEndl)) {
        const std::string text = str();
        // Written at once: the file is complete up to the last ended line even if the process is
        // killed. A file that takes no more drops the line silently, as one never opened does.
        if (file.fd >= 0)
            writeAllBytes(file.fd, text + '\n');
        std::cout << text << '\n';
        std::cout.flush();
        str(std::string());
    } else if (isManipulator(manipulator, kEnds)) {
        const std::string text = str();
        if (file.fd >= 0)
            writeAllBytes(file.fd, text);
        std::cout << text;
        str(std::string());
    }
    return *this;
}

ErrorLog& ErrorLog::operator<<(StreamManipulator manipulator)
{
    if (isManipulator(manipulator, kEndl))
        fatalEnd(str());
    return *this;
}

std::ostream& streamString(std::ostream& stream, std::string text)
{
    stream << text;
    return stream;
}

void fatalEnd(const std::string& message, ExitBound bound)
{
    // A reader that went away must not turn the exit code 1 into a signal.
    std::signal(SIGPIPE, SIG_IGN);
    consoleToFront();
    std::cout << "Critical Error" << '\n';
    std::cout.flush();
    std::cout << message << '\n';
    std::cout.flush();
    waitForKey();
    // Exit-time work that waits on a lock another thread holds for ever (a library's thread, after
    // memory ran out) must not keep the process from ending.
    if (bound == ExitBound::FewSeconds)
        armExitWatchdog();
    noteProcessExiting();
    std::exit(1);
}
