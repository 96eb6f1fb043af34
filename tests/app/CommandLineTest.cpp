/*
 * Checks how options are looked up by prefix and how narrow arguments become wide strings, against
 * the global argument list that each case installs.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::vector<std::wstring> args;
    std::wstring prefix;
    std::wstring expected;
};

TEST(GetCommandLineOption, PrefixCaseAndTrimmingRules) {
    // The first argument is the program and is never matched. A prefix must match exactly, so
    // "-sourcefile=x" does not match "-source=" and the later "-source=y" is the one found.
    const Case cases[] = {
        {{L"prog"}, L"-log=", L""},
        {{L"prog", L"-log=debug"}, L"-log=", L"debug"},
        {{L"prog", L"-LOG=Debug"}, L"-log=", L"Debug"},                 // prefix ignores case, value kept
        {{L"prog", L"  -log=trace  "}, L"-log=", L"trace"},             // trimmed at both ends
        {{L"prog", L"-log=debug", L"-log=trace"}, L"-log=", L"debug"},  // the first one counts
        {{L"prog", L"-log"}, L"-log=", L""},                            // no "=": no match
        {{L"prog", L"-log="}, L"-log=", L""},
        {{L"-log=trace"}, L"-log=", L""},                               // the program itself is skipped
        {{L"prog", L"-source=D:\\旧 数据\\game15.db"}, L"-source=", L"D:\\旧 数据\\game15.db"},
        {{L"prog", L"-sourcefile=x", L"-source=y"}, L"-source=", L"y"},
    };
    // Each case replaces the whole argument list, so no case sees another's arguments.
    for (const auto& c : cases) {
        app::SetCommandLineArguments(c.args);
        EXPECT_EQ(app::GetCommandLineOption(c.prefix), c.expected) << testing::PrintToString(c.args);
    }
}

TEST(SetCommandLineArguments, DecodesUtf8AndGbkArguments) {
    // The last argument is not valid UTF-8 and must still decode, through the GBK fallback the
    // test is named for, to the expected wide text.
    const char* argv[] = {"prog", "-source=/数据/game15.db", "-source=\xC4\xAC\xC8\xCF"};
    app::SetCommandLineArguments(3, argv);
    EXPECT_EQ(app::CommandLineArguments()[1], L"-source=/数据/game15.db");
    EXPECT_EQ(app::CommandLineArguments()[2], L"-source=默认");
}

}  // namespace
