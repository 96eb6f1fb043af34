#include "app/Options.h"

#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

TEST(CheckCommandLine, AcceptsTheProgramsOptionsOnly) {
    struct Case {
        std::vector<std::wstring> args;
        bool help;
        std::wstring unknown;
    } cases[] = {
        {{L"p"}, false, L""},
        {{L"p", L"-source=/旧 数据/\"game15\".db", L"-LOG=debug", L" -unattended ", L"-drive=K:/a b", L"-drive=D:/d",
          L"-services=/s.ini", L"-dryrun", L"-restore=/x.zip"},
         false, L""},
        {{L"p", L"--help"}, true, L""},
        {{L"p", L"-h", L"extra"}, true, L"extra"},
        {{L"p", L"-source"}, false, L"-source"},
        {{L"p", L"game15.db", L"-bogus"}, false, L"game15.db"},
        {{L"p", L"-unattendedx"}, false, L"-unattendedx"},
    };
    for (const auto& c : cases) {
        app::SetCommandLineArguments(c.args);
        auto check = app::CheckCommandLine();
        EXPECT_EQ(check.help, c.help) << testing::PrintToString(c.args);
        EXPECT_EQ(check.unknown, c.unknown) << testing::PrintToString(c.args);
    }
    app::SetCommandLineArguments({L"p", L"  -UNATTENDED "});
    EXPECT_TRUE(app::HasCommandLineFlag(L"-unattended"));
    EXPECT_FALSE(app::HasCommandLineFlag(L"-dryrun"));
}

}  // namespace
