#pragma once
// The node-record tree of an FBX file, the form both file kinds (binary and ASCII) are read into
// and the binary writer writes from. A record has a name, a list of typed values and child
// records; the file itself is a nameless root record. Records own their values and children.
//
// Value types use the binary format's codes: 'C' bool, 'Y' int16, 'I' int32, 'L' int64,
// 'F' float, 'D' double, 'S' string, 'R' raw bytes, and the arrays 'b' bool, 'i' int32,
// 'l' int64, 'f' float, 'd' double. Integer kinds are held in `integer`/`integers`, floating
// kinds in `real`/`reals`. Values read from ASCII files are 'L', 'D' or 'S' and arrays 'l' or 'd'
// (ASCII does not say more), so consumers read numbers through fbxNumber/fbxDoubles/fbxInts,
// which accept either representation.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One typed value of a record.
struct FbxValue {
    char type = 'S';
    int64_t integer = 0;             // C Y I L
    double real = 0.0;               // F D
    std::string text;                // S R
    std::vector<int64_t> integers;   // b i l
    std::vector<double> reals;       // f d
};

// One record with its values and children.
struct FbxRecord {
    std::string name;
    std::vector<FbxValue> values;
    std::vector<FbxRecord> children;
};

// Builders of values, used by the writer.
FbxValue fbxInt32(int32_t value);
FbxValue fbxInt64(int64_t value);
FbxValue fbxDouble(double value);
FbxValue fbxString(std::string_view text);
FbxValue fbxInt32Array(std::vector<int64_t> values);
FbxValue fbxInt64Array(std::vector<int64_t> values);
FbxValue fbxFloatArray(std::vector<double> values);
FbxValue fbxDoubleArray(std::vector<double> values);

// Adds a child record with the given values and returns it.
FbxRecord& fbxAddChild(FbxRecord& parent, std::string_view name, std::vector<FbxValue> values = {});

// The first child with the name, or null.
const FbxRecord* fbxChild(const FbxRecord& record, std::string_view name);

// Value i as a number (integer or floating kinds, or a number spelled in a string); fallback otherwise.
double fbxNumber(const FbxRecord& record, size_t i, double fallback = 0.0);
// Value i as an integer (integer kinds, or a floating value truncated); fallback otherwise.
int64_t fbxInteger(const FbxRecord& record, size_t i, int64_t fallback = 0);
// Value i as text (strings and raw bytes); empty otherwise.
std::string fbxText(const FbxRecord& record, size_t i);
// Value 0 of the first child with the name, as a number, integer or text.
double fbxChildNumber(const FbxRecord& record, std::string_view name, double fallback = 0.0);
int64_t fbxChildInteger(const FbxRecord& record, std::string_view name, int64_t fallback = 0);
std::string fbxChildText(const FbxRecord& record, std::string_view name);

// Array value 0 of the first child with the name, as doubles or integers (either stored kind);
// empty when there is no such child.
std::vector<double> fbxDoubles(const FbxRecord& record, std::string_view name);
std::vector<int64_t> fbxInts(const FbxRecord& record, std::string_view name);
