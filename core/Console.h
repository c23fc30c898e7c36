#pragma once
// What is left of the console on Linux: getting the GL window out of the way of the terminal and
// one key press from the terminal. Neither blocks or fails without a terminal or a window.

// Iconifies the current GL window, if one exists, so a fatal message in the terminal is seen.
void consoleToFront();

// Waits for one key (no echo, no Enter) when mayWaitForKey allows it; returns at once otherwise.
void waitForKey();

// Whether a key may be awaited: standard input is a terminal and the process is in its foreground
// process group (foregroundGroup, from tcgetpgrp, is ownGroup). A background job that set the
// terminal's mode would be stopped by SIGTTOU instead of ending.
bool mayWaitForKey(bool inputIsTerminal, int foregroundGroup, int ownGroup);
