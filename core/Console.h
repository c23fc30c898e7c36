#pragma once
// What is left of the console on Linux: getting the GL window out of the way of the terminal and
// one key press from the terminal. Neither blocks or fails without a terminal or a window.

// Iconifies the current GL window, if one exists, so a fatal message in the terminal is seen.
void consoleToFront();

// Waits for one key (no echo, no Enter) when standard input is a terminal; returns at once otherwise.
void waitForKey();
