#pragma once
// The tweak-bar registry: bars of named entries (title buttons, separators and read-write
// variables bound to the owner's memory), fed with the window's input events. The bars are never
// drawn; the registry keeps what was registered so the values stay reachable and testable.
// The calls keep the shape of the tweak-bar library the system was written against.
// The registry owns bars and entries; variables point into memory their registrant owns.

#include <string>
#include <vector>

struct GLFWwindow;

enum TwGraphAPI { TW_OPENGL = 1, TW_OPENGL_CORE = 5 };
enum TwType { TW_TYPE_UNDEF = 0, TW_TYPE_FLOAT, TW_TYPE_UINT32, TW_TYPE_COLOR3F, TW_TYPE_COLOR4F, TW_TYPE_DIR3F };
enum TwEntryKind { TW_ENTRY_BUTTON, TW_ENTRY_SEPARATOR, TW_ENTRY_VARIABLE };

using TwButtonCallback = void (*)(void* clientData);

struct TwEntry {
    std::string name;
    TwEntryKind kind;
    TwType type;        // variables only
    void* value;        // variables only: the registrant's memory
    std::string def;    // definition string as given, e.g. "label='Shininess' step=0.10"
};

struct TwBar {
    std::string name;
    std::vector<TwEntry> entries;  // in registration order
};

struct TwState {
    bool initialized = false;
    int windowWidth = 0;
    int windowHeight = 0;
    std::vector<TwBar*> bars;  // owned; never freed (the library has no terminate call)
    int mouseX = 0;            // last pointer position handed in
    int mouseY = 0;
    int eventCount = 0;        // input events received
};

// The registry's state, for inspection.
TwState& twState();

int TwInit(TwGraphAPI api, void* device);                 // 1 on success
int TwWindowSize(int width, int height);                  // 1 on success
TwBar* TwNewBar(const char* name);                        // a new bar owned by the registry
int TwAddButton(TwBar* bar, const char* name, TwButtonCallback callback, void* clientData, const char* def);
int TwAddSeparator(TwBar* bar, const char* name, const char* def);
int TwAddVarRW(TwBar* bar, const char* name, TwType type, void* value, const char* def);
int TwRemoveVar(TwBar* bar, const char* name);            // 1 when an entry of that name was removed

// Finds an entry of a bar by name, or none.
TwEntry* twFindEntry(TwBar* bar, const std::string& name);

// The window's input handed to the bars (GLFW 3 callback signatures).
void TwEventMouseButtonGLFWcdecl(GLFWwindow* window, int button, int action, int mods);
void TwEventMousePosGLFWcdecl(GLFWwindow* window, double x, double y);
void TwEventMouseWheelGLFWcdecl(GLFWwindow* window, double xOffset, double yOffset);
void TwEventKeyGLFWcdecl(GLFWwindow* window, int key, int scancode, int action, int mods);
void TwEventCharGLFWcdecl(GLFWwindow* window, unsigned int codepoint);
