/*
 * Gives tests one shared EngineState, value-initialised on first call.
 */
#include "core/EngineState.h"

EngineState& engine()
{
    static EngineState state{};
    return state;
}
