#include "render/ProgramBuild.h"

#include <gtest/gtest.h>

TEST(ProgramBuild, TheCompilersErrorLinesAreKeptWhateverTheDriversWording)
{
    struct Case {
        const char* compilerText;
        const char* errorLines;
    };
    const Case cases[] = {
        // Mesa: warnings are left out.
        {"0:5(1): warning: extension `GL_EXT_x' unsupported\n0:11(2): error: syntax error, unexpected '}'\n",
         "0:11(2): error: syntax error, unexpected '}'\n"},
        // NVIDIA's wording, and a last line without its line end.
        {"0(12) : warning C7555: 'varying' is deprecated\n0(14) : error C0000: syntax error, unexpected '}'",
         "0(14) : error C0000: syntax error, unexpected '}'\n"},
        // AMD's capitals; the empty line goes.
        {"ERROR: 0:12: '' :  syntax error\nERROR: 1 compilation errors.  No code generated.\n\n",
         "ERROR: 0:12: '' :  syntax error\nERROR: 1 compilation errors.  No code generated.\n"},
        // A text that names no error is kept whole rather than lost.
        {"0:3(1): unexpected end of file\n", "0:3(1): unexpected end of file\n"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compilerErrorLines(c.compilerText), c.errorLines) << c.compilerText;
}
