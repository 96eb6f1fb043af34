/*
 * Tests how the argument list is judged and read. CheckCommandLine spots help and unknown
 * arguments, HasCommandLineFlag finds bare flags, ParseRunOptions fills RunOptions, and
 * EndsBeforeTheRun decides from a check whether the program stops before the run and what it
 * prints. Options are read trimmed, with the prefix in any case.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "app/CommandLine.h"
#include "app/RunOptions.h"
#include "text/Encoding.h"

namespace {

// help is set by --help or -h. unknown holds only the first argument not recognized, so
// "game15.db" is reported rather than "-bogus". A value option without its "=", such as "-source",
// counts as unknown, and so does a flag with extra letters.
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
    // Flags match after trimming and regardless of case.
    app::SetCommandLineArguments({L"p", L"  -UNATTENDED "});
    EXPECT_TRUE(app::HasCommandLineFlag(L"-unattended"));
    EXPECT_FALSE(app::HasCommandLineFlag(L"-dryrun"));
}

// What lower layers receive comes from the same reader: trimmed, prefix in any case.
TEST(ParseRunOptions, DrivesServiceTableAndLevelFollowTheOptionReader) {
    // Drive folders are keyed by letter in any case, and the first -drive= for a letter wins, so E
    // keeps /srv/e and not /second; d, given no option, still maps to /mnt/d.
    const app::RunOptions options = app::ParseRunOptions(
        {L"ferrovane", L"-drive=E:/srv/e", L" -DRIVE=f:/data/f ", L"-drive=E:/second", L"-Services=/srv/table.ini",
         L"-log=debug", L"-source=D:/x"});
    EXPECT_EQ(options.drives.Directory(L'e').string(), "/srv/e");
    EXPECT_EQ(options.drives.Directory(L'F').string(), "/data/f");
    EXPECT_EQ(options.drives.Directory(L'd').string(), "/mnt/d");
    EXPECT_EQ(options.serviceTable.string(), "/srv/table.ini");
    EXPECT_EQ(options.logLevel, L"debug");
    EXPECT_FALSE(options.unattended);
    // Dry run is read even alongside other flags; with no -services= the table path is empty.
    EXPECT_TRUE(app::ParseRunOptions({L"p", L" -Unattended", L"-dryrun"}).dryRun);
    EXPECT_TRUE(app::ParseRunOptions({L"p"}).serviceTable.empty());
}

// The wizard starts whatever else is on its command line; the modes without windows refuse an
// argument they do not know with the usage and exit code 2.
TEST(CheckCommandLine, OnlyTheModesWithoutWindowsRefuseUnknownArguments) {
    // code is what EndsBeforeTheRun returns: nullopt lets the run go on, 0 ends after printing the
    // usage to out, and 2 ends with a refusal on err. unknownArguments lists every unknown in
    // order, including "offscreen" after "-platform". Unknowns are tolerated unless -unattended,
    // -dryrun, -restore= or -verify is present, and help wins over them.
    struct Case {
        std::vector<std::wstring> args;
        std::optional<int> code;
        std::vector<std::wstring> unknown;
    } cases[] = {
        {{L"p", L"-platform", L"offscreen", L"-style=fusion", L"/S", L"-source=/old"}, std::nullopt,
         {L"-platform", L"offscreen", L"-style=fusion", L"/S"}},
        {{L"p", L"-source=/old"}, std::nullopt, {}},
        {{L"p", L"-unattended", L"-source=/old"}, std::nullopt, {}},
        {{L"p", L"-unattended", L"-source=/old", L"-platform", L"offscreen"}, 2, {L"-platform", L"offscreen"}},
        {{L"p", L" -UNATTENDED ", L"-dryrun", L"-sourc=/old"}, 2, {L"-sourc=/old"}},
        {{L"p", L"-dryrun", L"-bogus"}, 2, {L"-bogus"}},
        {{L"p", L"-restore=/x.zip", L"-bogus"}, 2, {L"-bogus"}},
        {{L"p", L"-verify", L"-source=/old", L"-bogus"}, 2, {L"-bogus"}},
        {{L"p", L"-bogus", L"--help"}, 0, {L"-bogus"}},
        {{L"p", L"-unattended", L"-bogus", L"-h"}, 0, {L"-bogus"}},
    };
    for (const auto& c : cases) {
        const std::string label = testing::PrintToString(c.args);
        app::SetCommandLineArguments(c.args);
        const app::CommandLineCheck check = app::CheckCommandLine();
        EXPECT_EQ(check.unknownArguments, c.unknown) << label;
        std::ostringstream out, err;
        EXPECT_EQ(app::EndsBeforeTheRun(check, out, err), c.code) << label;
        EXPECT_EQ(out.str(), c.code == 0 ? app::UsageText() : "") << label;
        // The refusal names only the first unknown argument, then repeats the usage.
        const std::string refusal =
            c.code == 2 ? "ferrovane: unknown argument '" + text::WideToUtf8(c.unknown.front()) + "'\n" + app::UsageText()
                        : "";
        EXPECT_EQ(err.str(), refusal) << label;
    }
}

TEST(ParseRunOptions, LogDirIsAnOptionOfItsOwn) {
    app::SetCommandLineArguments({L"p", L" -LogDir=/srv/logs ", L"-log=debug"});
    // "-LogDir=" is recognized trimmed and in any case, so it is not an unknown argument.
    EXPECT_TRUE(app::CheckCommandLine().unknown.empty());
    const app::RunOptions options = app::ParseRunOptions(app::CommandLineArguments());
    EXPECT_EQ(options.logDir.string(), "/srv/logs");
    EXPECT_EQ(options.logLevel, L"debug");  // "-logdir=" is no "-log=" value
    // Without -logdir= the folder stays empty, leaving the choice to the run log's own folder
    // rules.
    EXPECT_TRUE(app::ParseRunOptions({L"p", L"-log=trace"}).logDir.empty());
    // The usage text documents the option.
    EXPECT_NE(app::UsageText().find("-logdir=DIR"), std::string::npos);
}

}  // namespace
