/*
 * Defines the seven attribute names as vertex sources spell them, in VertexAttributeType order.
 */
#include "render/VertexAttributes.h"

#include "core/StaticOrder.h"

std::string vertexAttributeNames[kVertexAttributeTypeCount] STATIC_ORDER(kStaticVertexAttributeNames) = {
    "inPos", "inUV0", "inUV1", "inUV2", "inUV3", "inNormal", "inUVLightMap"};
