#include "demo/Demo.h"

#include "core/StaticOrder.h"

// Built first and destroyed last of the system's own objects (see core/StaticOrder.h).
Demo demo STATIC_ORDER(kStaticDemo);

EngineState& engine()
{
    return demo.engine;
}
