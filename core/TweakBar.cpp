/*
 * Keeps a process-wide registry of bars and their entries without drawing anything: TwNewBar adds
 * a bar to twState, the TwAdd calls append entries to it, and twFindEntry and TwRemoveVar look
 * entries up by name. The GLFW event handlers only record the pointer position and count events.
 * Every call reaches the state through twState, which builds it on first use, so no call depends
 * on TwInit having run.
 */
#include "core/TweakBar.h"

#include <algorithm>

TwState& twState()
{
    // Never destroyed: the bars live to the very end of the process, as the library had no terminate.
    static TwState& state = *new TwState;
    return state;
}

int TwInit(TwGraphAPI, void*)
{
    twState().initialized = true;
    return 1;
}

int TwWindowSize(int width, int height)
{
    twState().windowWidth = width;
    twState().windowHeight = height;
    return 1;
}

TwBar* TwNewBar(const char* name)
{
    // A null name becomes an empty one.
    auto* bar = new TwBar{name ? name : "", {}};
    twState().bars.push_back(bar);
    return bar;
}

namespace {

// Returns 0 and adds nothing for a null bar or name; a null def is stored as an empty string.
// Names may repeat, and lookups take the first.
int addEntry(TwBar* bar, const char* name, TwEntryKind kind, TwType type, void* value, const char* def)
{
    if (!bar || !name)
        return 0;
    bar->entries.push_back(TwEntry{name, kind, type, value, def ? def : ""});
    return 1;
}

}  // namespace

int TwAddButton(TwBar* bar, const char* name, TwButtonCallback, void*, const char* def)
{
    // Only the name and definition are kept; the callback and its client data are dropped.
    return addEntry(bar, name, TW_ENTRY_BUTTON, TW_TYPE_UNDEF, nullptr, def);
}

int TwAddSeparator(TwBar* bar, const char* name, const char* def)
{
    return addEntry(bar, name, TW_ENTRY_SEPARATOR, TW_TYPE_UNDEF, nullptr, def);
}

int TwAddVarRW(TwBar* bar, const char* name, TwType type, void* value, const char* def)
{
    // A variable needs memory to point at: a null value adds nothing and returns 0.
    if (!value)
        return 0;
    return addEntry(bar, name, TW_ENTRY_VARIABLE, type, value, def);
}

int TwRemoveVar(TwBar* bar, const char* name)
{
    if (!bar || !name)
        return 0;
    // Only the first entry of that name goes; erasing moves later entries, so pointers from
    // twFindEntry to them no longer hold.
    auto it = std::find_if(bar->entries.begin(), bar->entries.end(), [&](const TwEntry& e) { return e.name == name; });
    if (it == bar->entries.end())
        return 0;
    bar->entries.erase(it);
    return 1;
}

TwEntry* twFindEntry(TwBar* bar, const std::string& name)
{
    if (!bar)
        return nullptr;
    // The pointer lasts only until the bar's entries change.
    for (TwEntry& e : bar->entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

void TwEventMouseButtonGLFWcdecl(GLFWwindow*, int, int, int)
{
    ++twState().eventCount;
}

void TwEventMousePosGLFWcdecl(GLFWwindow*, double x, double y)
{
    // Truncated toward zero: 12.9 becomes 12.
    twState().mouseX = static_cast<int>(x);
    twState().mouseY = static_cast<int>(y);
    ++twState().eventCount;
}

void TwEventMouseWheelGLFWcdecl(GLFWwindow*, double, double)
{
    ++twState().eventCount;
}

void TwEventKeyGLFWcdecl(GLFWwindow*, int, int, int, int)
{
    ++twState().eventCount;
}

void TwEventCharGLFWcdecl(GLFWwindow*, unsigned int)
{
    ++twState().eventCount;
}
