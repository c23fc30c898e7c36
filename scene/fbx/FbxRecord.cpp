/*
 * Builds and queries record trees. It provides typed value builders, child lookup by name, and
 * accessors that read a value as a number, integer or text whatever kind it was stored as. They
 * return a fallback instead of failing when the index, kind or spelling does not fit.
 */
#include "scene/fbx/FbxRecord.h"

#include <charconv>
#include <cmath>
#include <limits>

FbxValue fbxInt32(int32_t value)
{
    FbxValue v;
    v.type = 'I';
    v.integer = value;
    return v;
}

FbxValue fbxInt64(int64_t value)
{
    FbxValue v;
    v.type = 'L';
    v.integer = value;
    return v;
}

FbxValue fbxDouble(double value)
{
    FbxValue v;
    v.type = 'D';
    v.real = value;
    return v;
}

FbxValue fbxString(std::string_view text)
{
    FbxValue v;
    v.type = 'S';
    v.text = text;
    return v;
}

FbxValue fbxInt32Array(std::vector<int64_t> values)
{
    FbxValue v;
    v.type = 'i';
    v.integers = std::move(values);
    return v;
}

FbxValue fbxInt64Array(std::vector<int64_t> values)
{
    FbxValue v;
    v.type = 'l';
    v.integers = std::move(values);
    return v;
}

FbxValue fbxFloatArray(std::vector<double> values)
{
    FbxValue v;
    v.type = 'f';
    v.reals = std::move(values);
    return v;
}

FbxValue fbxDoubleArray(std::vector<double> values)
{
    FbxValue v;
    v.type = 'd';
    v.reals = std::move(values);
    return v;
}

// The returned reference points into parent.children and is invalidated the next time a child is
// added to the same parent.
FbxRecord& fbxAddChild(FbxRecord& parent, std::string_view name, std::vector<FbxValue> values)
{
    FbxRecord& child = parent.children.emplace_back();
    child.name = name;
    child.values = std::move(values);
    return child;
}

// A linear scan that returns the first child with the name; later children with the same name are
// never reached.
const FbxRecord* fbxChild(const FbxRecord& record, std::string_view name)
{
    for (const FbxRecord& child : record.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

namespace {

bool isIntegerKind(char type)
{
    return type == 'C' || type == 'Y' || type == 'I' || type == 'L';
}

bool isRealKind(char type)
{
    return type == 'F' || type == 'D';
}

// Integers beyond what a double holds exactly still convert; only NaN and values beyond the
// int64 range need a guard before the cast.
int64_t toInteger(double value, int64_t fallback)
{
    // The comparison is false for NaN, so NaN returns the fallback as well as values outside
    // roughly ±9.2e18.
    if (!(value >= -9.2e18 && value <= 9.2e18))
        return fallback;
    return static_cast<int64_t>(value);
}

}  // namespace

// A string value counts only if the whole text parses: "1.5" gives 1.5, while "1.5x" or "" gives
// the fallback.
double fbxNumber(const FbxRecord& record, size_t i, double fallback)
{
    if (i >= record.values.size())
        return fallback;
    const FbxValue& v = record.values[i];
    if (isIntegerKind(v.type))
        return static_cast<double>(v.integer);
    if (isRealKind(v.type))
        return v.real;
    if (v.type == 'S') {
        double parsed = 0.0;
        auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), parsed);
        if (ec == std::errc() && end == v.text.data() + v.text.size())
            return parsed;
    }
    return fallback;
}

// Floating values truncate toward zero (3.9 gives 3, -3.9 gives -3). Strings must parse fully as
// integers, so "2.0" gives the fallback.
int64_t fbxInteger(const FbxRecord& record, size_t i, int64_t fallback)
{
    if (i >= record.values.size())
        return fallback;
    const FbxValue& v = record.values[i];
    if (isIntegerKind(v.type))
        return v.integer;
    if (isRealKind(v.type))
        return toInteger(v.real, fallback);
    if (v.type == 'S') {
        int64_t parsed = 0;
        auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), parsed);
        if (ec == std::errc() && end == v.text.data() + v.text.size())
            return parsed;
    }
    return fallback;
}

// Values of any other kind, or a missing index, yield an empty string rather than a conversion.
std::string fbxText(const FbxRecord& record, size_t i)
{
    if (i >= record.values.size())
        return {};
    const FbxValue& v = record.values[i];
    if (v.type == 'S' || v.type == 'R')
        return v.text;
    return {};
}

double fbxChildNumber(const FbxRecord& record, std::string_view name, double fallback)
{
    const FbxRecord* child = fbxChild(record, name);
    return child ? fbxNumber(*child, 0, fallback) : fallback;
}

int64_t fbxChildInteger(const FbxRecord& record, std::string_view name, int64_t fallback)
{
    const FbxRecord* child = fbxChild(record, name);
    return child ? fbxInteger(*child, 0, fallback) : fallback;
}

std::string fbxChildText(const FbxRecord& record, std::string_view name)
{
    const FbxRecord* child = fbxChild(record, name);
    return child ? fbxText(*child, 0) : std::string();
}

// Reads whichever vector is filled. A scalar value, or an empty array, fills neither and so yields
// an empty result.
std::vector<double> fbxDoubles(const FbxRecord& record, std::string_view name)
{
    const FbxRecord* child = fbxChild(record, name);
    if (!child || child->values.empty())
        return {};
    const FbxValue& v = child->values[0];
    if (!v.reals.empty())
        return v.reals;
    std::vector<double> out;
    out.reserve(v.integers.size());
    for (int64_t x : v.integers)
        out.push_back(static_cast<double>(x));
    return out;
}

// Real entries are truncated, and entries that are NaN or out of range become 0 rather than being
// dropped.
std::vector<int64_t> fbxInts(const FbxRecord& record, std::string_view name)
{
    const FbxRecord* child = fbxChild(record, name);
    if (!child || child->values.empty())
        return {};
    const FbxValue& v = child->values[0];
    if (!v.integers.empty())
        return v.integers;
    std::vector<int64_t> out;
    out.reserve(v.reals.size());
    for (double x : v.reals)
        out.push_back(toInteger(x, 0));
    return out;
}
