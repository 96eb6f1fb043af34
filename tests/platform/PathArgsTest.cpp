/*
 * Tests splitting a command line into its program. PathRemoveArgs drops everything after the first
 * token, keeping that token's quotes. PathUnquoteSpaces then removes a quote pair that encloses
 * the whole of what is left. A lone or unbalanced quote is left as it is, and a trailing space
 * counts as an empty argument.
 */
#include "platform/PathArgs.h"

#include <gtest/gtest.h>

#include "text/Encoding.h"

namespace {

struct Case {
    const wchar_t* commandLine;
    const wchar_t* withoutArgs;
    const wchar_t* program;
};

TEST(PathArgs, SplitsTheProgramFromItsCommandLine) {
    const Case cases[] = {
        {LR"("/opt/tarvolt/vx server/vxserver64" -service)", LR"("/opt/tarvolt/vx server/vxserver64")",
         L"/opt/tarvolt/vx server/vxserver64"},
        {L"/opt/vx/vxserver -a -b", L"/opt/vx/vxserver", L"/opt/vx/vxserver"},
        {L"/opt/vx/vxserver", L"/opt/vx/vxserver", L"/opt/vx/vxserver"},
        {LR"("/a b/x")", LR"("/a b/x")", L"/a b/x"},
        {LR"(/a "b c")", L"/a", L"/a"},
        {L"/a/x ", L"/a/x", L"/a/x"},
        {LR"("/a b/x)", LR"("/a b/x)", LR"("/a b/x)"},  // unbalanced: nothing to strip
        {LR"(")", LR"(")", LR"(")"},
        {LR"("")", LR"("")", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        // The wide command line is converted to UTF-8 only so that a failure message can print it.
        const std::string input = text::WideToUtf8(c.commandLine);
        std::wstring withoutArgs = platform::PathRemoveArgs(c.commandLine);
        EXPECT_EQ(withoutArgs, c.withoutArgs) << input;
        EXPECT_EQ(platform::PathUnquoteSpaces(withoutArgs), c.program) << input;
    }
}

}  // namespace
