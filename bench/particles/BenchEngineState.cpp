// The engine state of a program without the Demo (the shader code reads it).
#include "core/EngineState.h"

EngineState& engine()
{
    static EngineState state{};
    return state;
}
