// ASCII FBX: "Name: value, value, ... { children }" with ';' comments; arrays are written as
// "*count { a: v, v, ... }". Strings have no escapes. Numbers are read in the "C" locale.
#include "scene/fbx/FbxFile.h"

#include <charconv>
#include <limits>

namespace {

// Bounds the recursion, as for binary files.
constexpr int kMaxDepth = 64;

// Recursive descent over one string view with pos as the only cursor; line counts the newlines
// passed by skipSpace and inside quoted strings, for error messages.
class Parser {
public:
    std::string_view text;
    size_t pos = 0;
    int line = 1;
    std::string error;

    // Only the first failure is kept, since callers keep unwinding after it; returning false lets
    // them write return fail(...).
    bool fail(const std::string& what)
    {
        if (error.empty())
            error = "fbx: ASCII line " + std::to_string(line) + ": " + what;
        return false;
    }

    void skipSpace()
    {
        while (pos < text.size()) {
            char c = text[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
            } else if (c == ';') {
                // The comment runs up to the newline but leaves it, so the next pass counts the
                // line.
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
            } else {
                break;
            }
        }
    }

    static bool isWordChar(char c)
    {
        // Signs, dots and '#' are word characters, so numbers such as -1.5e+3 or 1.#INF read as
        // one word, as do names containing '|'.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|' ||
               c == '-' || c == '+' || c == '.' || c == '#';
    }

    std::string_view word()
    {
        size_t start = pos;
        while (pos < text.size() && isWordChar(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    }

    // Whether a key ("Name:") starts at pos.
    bool atKey()
    {
        size_t save = pos;
        std::string_view w = word();
        // The colon must follow the word directly; pos is restored, so this only looks ahead.
        bool key = !w.empty() && pos < text.size() && text[pos] == ':';
        pos = save;
        return key;
    }

    // A number or a bare word: integers become 'L', other numbers 'D', words 'S'.
    static FbxValue scalar(std::string_view w)
    {
        FbxValue v;
        int64_t i = 0;
        // An integer must span the whole word; one too large for int64_t fails here and is read as
        // a double instead.
        auto [iend, iec] = std::from_chars(w.data(), w.data() + w.size(), i);
        if (iec == std::errc() && iend == w.data() + w.size()) {
            v.type = 'L';
            v.integer = i;
            return v;
        }
        double d = 0.0;
        std::string_view digits = w;
        // from_chars rejects a leading '+' for doubles: "+2.5" becomes 2.5, and "+7", refused as
        // an integer, becomes the double 7.0.
        if (!digits.empty() && digits[0] == '+')
            digits.remove_prefix(1);
        auto [dend, dec] = std::from_chars(digits.data(), digits.data() + digits.size(), d);
        if (dec == std::errc() && dend == digits.data() + digits.size()) {
            v.type = 'D';
            v.real = d;
            return v;
        }
        // Windows C runtimes spelled infinities and NaNs "1.#INF", "-1.#IND", "1.#QNAN".
        if (size_t hash = w.find(".#"); hash != std::string_view::npos && hash > 0) {
            std::string_view what = w.substr(hash + 2);
            v.type = 'D';
            // Only "INF" after ".#" gives an infinity, negative when the word starts with '-'; any
            // other suffix, such as "IND" or "QNAN", gives NaN.
            if (what.substr(0, 3) == "INF")
                v.real = w[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            else
                v.real = std::numeric_limits<double>::quiet_NaN();
            return v;
        }
        v.type = 'S';
        v.text = w;
        return v;
    }

    bool arrayValue(FbxValue& v)
    {
        ++pos;  // '*'
        word();  // the stated count; the entries themselves decide
        skipSpace();
        if (pos >= text.size() || text[pos] != '{')
            return fail("array without '{'");
        ++pos;
        skipSpace();
        // Any key is accepted before the entries; its name is skipped.
        if (!atKey())
            return fail("array without 'a:'");
        word();
        ++pos;  // ':'
        bool real = false;
        std::vector<FbxValue> entries;
        std::vector<int64_t> ints;
        std::vector<double> reals;
        for (;;) {
            skipSpace();
            if (pos >= text.size())
                return fail("unterminated array");
            if (text[pos] == '}') {
                ++pos;
                break;
            }
            // Commas are skipped one at a time, so empty entries between them add nothing.
            if (text[pos] == ',') {
                ++pos;
                continue;
            }
            std::string_view w = word();
            if (w.empty())
                return fail("unexpected character in array");
            FbxValue e = scalar(w);
            if (e.type == 'S')
                return fail("non-number '" + std::string(w.substr(0, 32)) + "' in array");
            // At the first real, the integers read so far move over as doubles: "1, 2.5, 3" gives
            // 'd' with 1.0, 2.5, 3.0; an array without reals, an empty one included, stays 'l'.
            if (e.type == 'D' && !real) {
                real = true;
                reals.assign(ints.begin(), ints.end());
            }
            if (real)
                reals.push_back(e.type == 'D' ? e.real : static_cast<double>(e.integer));
            else
                ints.push_back(e.integer);
        }
        if (real) {
            v.type = 'd';
            v.reals = std::move(reals);
        } else {
            v.type = 'l';
            v.integers = std::move(ints);
        }
        return true;
    }

    bool value(FbxValue& v)
    {
        char c = text[pos];
        if (c == '"') {
            // A string ends at the next quote, with no escapes; newlines inside it still count
            // toward line.
            size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos)
                return fail("unterminated string");
            v.type = 'S';
            v.text = text.substr(pos + 1, close - pos - 1);
            for (char x : v.text)
                if (x == '\n')
                    ++line;
            pos = close + 1;
            return true;
        }
        if (c == '*')
            return arrayValue(v);
        std::string_view w = word();
        if (w.empty())
            return fail(std::string("unexpected character '") + c + "'");
        v = scalar(w);
        return true;
    }

    bool record(FbxRecord& r, int depth)
    {
        if (depth > kMaxDepth)
            return fail("records nested deeper than " + std::to_string(kMaxDepth));
        r.name = word();
        // The caller has checked with atKey that a colon is here.
        ++pos;  // ':'
        // Values: separated by commas, may run over several lines; a key, '{' or '}' ends them.
        bool expectValue = true;
        for (;;) {
            skipSpace();
            // Text ending during the values closes the record with no children.
            if (pos >= text.size())
                return true;
            char c = text[pos];
            if (c == '{' || c == '}')
                break;
            if (c == ',') {
                ++pos;
                expectValue = true;
                continue;
            }
            // A value with no comma before it, or a word followed by ':', ends the values, so the
            // next key starts a sibling record.
            if (!expectValue || atKey())
                break;
            if (!value(r.values.emplace_back()))
                return false;
            expectValue = false;
        }
        // A '}' is left for the parent's loop to consume; a word here is the next sibling.
        if (text[pos] != '{')
            return true;
        ++pos;
        for (;;) {
            skipSpace();
            if (pos >= text.size())
                return fail("missing '}' of " + r.name);
            if (text[pos] == '}') {
                ++pos;
                return true;
            }
            if (!atKey())
                return fail("expected a record name in " + r.name);
            // Top-level records have depth 0, so 65 levels pass before the limit fails.
            if (!record(r.children.emplace_back(), depth + 1))
                return false;
        }
    }
};

}  // namespace

bool fbxReadAscii(std::string_view bytes, FbxRecord& root, std::string& error)
{
    root = FbxRecord();
    Parser p;
    p.text = bytes;
    // Three leading bytes equal to that prefix are skipped, so the first key is looked for at pos
    // 3.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        p.pos = 3;
    for (;;) {
        p.skipSpace();
        if (p.pos >= bytes.size())
            break;
        // A stray '}' or value at top level fails here.
        if (!p.atKey()) {
            p.fail("expected a record name");
            break;
        }
        if (!p.record(root.children.emplace_back(), 0))
            break;
    }
    if (p.error.empty() && root.children.empty())
        p.fail("no records");
    if (!p.error.empty()) {
        error = p.error;
        // On any failure the partly built tree is dropped, so a caller never sees half a file.
        root = FbxRecord();
        return false;
    }
    return true;
}
