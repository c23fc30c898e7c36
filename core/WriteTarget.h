#pragma once
// Where a file the program writes (the log, material files, kernel side files) really lies, found
// without trusting other users' symbolic links. The path is walked one name at a time from the
// working directory (or the root), every folder on the way held open, so that the file is then
// made or opened in the very folder that was looked at.
//
// A symbolic link met on the way, for a folder or for the file itself, is followed only where the
// kernel's protected-symlinks rule would follow it: the link is the runner's own (its effective
// uid), or the link's owner also owns what it leads to. A link to nothing is followed only when it
// is the runner's own. In a chain each link is held to the rule on its own, against what the rest
// of the chain finally reaches, so one trusted link never vouches for another user's link after it.

#include <string>
#include <sys/stat.h>

struct WriteTarget {
    int folder = -1;           // the folder that holds the file, open as a path (O_PATH), or -1
    std::string name;          // the file's name in folder: never a symbolic link when it exists
    bool exists = false;       // whether name was there when looked at; info is then its status
    struct stat info {};       // name's own status (not followed)
    std::string problem;       // why the file cannot be reached (folder is then -1); empty when it can
    int error = 0;             // the system's error number behind problem; 0 for a refused link
    bool linkRefused = false;  // problem is a link on the way that the rule does not follow

    WriteTarget() = default;
    WriteTarget(WriteTarget&& other) noexcept;
    WriteTarget& operator=(WriteTarget&& other) noexcept;
    ~WriteTarget();
};

// Walks path to the file it names. A refused link's problem reads like "symbolic link
// materials/m.material of user 1000 leads to a file of user 0"; others are the system's error text.
WriteTarget findWriteTarget(const std::string& path);
