// -summary after an unattended run, and -verify after a conversion, on the sample
// installation's real files.
#include <unistd.h>

#include "app/console/DryRunCopies.h"
#include "app/console/VerifyRun.h"
#include "migration/IDBMigration.h"
#include "plan/vxDatabaseProc.h"
#include "platform/InstallationLock.h"
#include "sqlite/CppSQLite3DB.h"
#include "tests/console/UnattendedFixture.h"
#include "text/Encoding.h"
#include "verify/Verify.h"

namespace consoletest {
namespace {

namespace fs = std::filesystem;

// Adds RunVerify, which calls the verify mode in the same process, and helpers that read and write
// the SQLite databases directly to set up differences for it to find.
class Verify : public Unattended {
protected:
    // Same shape as Arguments, with -verify in place of -unattended, so index 2 is still -source.
    std::vector<std::wstring> VerifyArguments() const {
        return {L"ferrovane", L"-verify", L"-source=" + text::PathToWide(installation.oldDb),
                L"-services=" + text::PathToWide(installation.serviceTable), sample::DriveOption(installation)};
    }
    int RunVerify(std::vector<std::wstring> args) {
        app::SetCommandLineArguments(std::move(args));
        std::ostringstream o, e;
        const int code = app::console::RunVerify(o, e, {dir / "ferrovane"});
        out = o.str();
        err = e.str();
        return code;
    }
    int RunVerify() { return RunVerify(VerifyArguments()); }

    // The first line of the output that starts with the step's number and name.
    std::string StepLine(const std::string& prefix) const {
        // Only step lines contain "应有", so the detail lines beneath a step are skipped; an empty
        // string means that no step line matched.
        for (const auto& line : Lines(out))
            if (line.find(prefix) != std::string::npos && line.find("应有") != std::string::npos) return line;
        return {};
    }

    std::string OldValue(const fs::path& db, const std::string& sql) const {
        sqlite::CppSQLite3DB conn;
        conn.open(db.string().c_str());
        auto q = conn.query(sql.c_str());
        // First column of the first row, or an empty string when the query returns no row.
        return q.atEnd() ? std::string() : q.textOr(0, "");
    }
    void Exec(const fs::path& db, const std::string& sql) const {
        sqlite::CppSQLite3DB conn;
        conn.open(db.string().c_str());
        conn.exec(sql.c_str());
    }

    // Both installations, file by file, without the log, the report and the lock file.
    std::map<std::string, std::string> Installations() const {
        // Keys from the new installation get a "new/" prefix so they cannot clash with the old
        // installation's keys; the lock file is left out by its name.
        auto files = Snapshot(installation.oldProduct);
        for (auto& [name, bytes] : Snapshot(installation.serverFolder))
            if (!name.ends_with("ferrovane.lock")) files["new/" + name] = bytes;
        return files;
    }
};

TEST_F(Verify, SummaryPrintsEachCopyingStepAfterTheOutcome) {
    // The sample is written again before the second run, so both runs convert the same data from
    // the same unconverted state.
    RemoveInvalidImage();
    auto args = Arguments();
    ASSERT_EQ(Run(args), 0) << err;
    const std::string plain = out;
    args.push_back(L"-summary");
    RemoveInvalidImage();
    ASSERT_EQ(Run(args), 0) << err;
    const auto lines = Lines(out);
    // The summary table's heading is found by the same column word as in the summary test.
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("选取") != std::string::npos; });
    ASSERT_NE(heading, lines.end()) << out;
    // The list lines and the outcome stand as they were; the table follows the outcome.
    const auto plainLines = Lines(plain);
    // The table starts at this index; the lines before it are compared with the plain run's first
    // lines as sorted lists, because the three stops may print in any order.
    const std::size_t tableAt = static_cast<std::size_t>(heading - lines.begin());
    ASSERT_GE(plainLines.size(), 2u);
    // The three stops end in any order.
    std::vector<std::string> before(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(tableAt));
    std::vector<std::string> plainBefore(plainLines.begin(), plainLines.begin() + std::min(tableAt, plainLines.size()));
    std::sort(before.begin(), before.end());
    std::sort(plainBefore.begin(), plainBefore.end());
    EXPECT_EQ(before, plainBefore);
    // In the plain run, the line after the outcome is the log line; with the table, the log line
    // is second to last, before the report path.
    EXPECT_EQ(plainLines[tableAt], lines[lines.size() - 2]);  // the log line follows, as without the table
    EXPECT_EQ(lines[tableAt - 1], "点击 [完成] 启动Tarvolt服务并退出该工具。");
    const std::string games = "游戏列表";
    bool gameLine = false;
    // Scans the table lines from after the heading up to the log line.
    for (std::size_t i = tableAt + 1; i < lines.size() && !lines[i].starts_with("转换日志"); ++i) {
        if (lines[i].find(games) == std::string::npos) continue;
        gameLine = true;
        std::istringstream fields(lines[i]);
        int number = 0;
        unsigned long long selected = 0, written = 0, leftOut = 0, failed = 0;
        // Reads the leading columns: number, selected, written, left out, failed.
        fields >> number >> selected >> written >> leftOut >> failed;
        EXPECT_EQ(written, static_cast<unsigned long long>(installation.copiedGames)) << lines[i];
        // With no row failed, every selected row is either written or left out.
        EXPECT_EQ(selected, written + leftOut) << lines[i];
        EXPECT_EQ(failed, 0u);
    }
    EXPECT_TRUE(gameLine) << out;
    EXPECT_TRUE(OutHas("转换日志: " + text::WideToUtf8(app::LogFilePath()))) << out;
}

TEST_F(Verify, RightAfterAConversionEverythingIsThereAndNothingChanges) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << err;
    const auto before = Installations();
    ASSERT_EQ(RunVerify(), 0) << out << err;
    // Verifying changes nothing in either installation.
    EXPECT_EQ(Installations(), before);
    ExpectServicesRunning();
    // Each listed check must find nothing missing and nothing different, and must expect more than
    // zero entries.
    for (const char* prefix : {"游戏列表 tGameList", "主服务设置 tOption", "账号信息 tOption", "服务器缓存 tCache",
                               "tShortcut:", "tShortCutArea:", "游戏图标 client/local_icon", "个人磁盘用户 tUserList"}) {
        const std::string line = StepLine(prefix);
        ASSERT_FALSE(line.empty()) << prefix << "\n" << out;
        EXPECT_NE(line.find("缺少 0，不同 0"), std::string::npos) << line;
        EXPECT_EQ(line.find("应有 0，"), std::string::npos) << line;
    }
    EXPECT_NE(StepLine("游戏列表 tGameList").find("应有 " + std::to_string(installation.copiedGames) + "，"), std::string::npos)
        << out;
    EXPECT_TRUE(OutHas("核对完成: 应转换的数据全部到位。")) << out;
}

TEST_F(Verify, NamesTheRowTheValueAndTheIconThatDoNotMatch) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << err;
    // The lowest gid among old game rows matching this filter; the verifier is expected to report
    // it once the row is deleted from the new database.
    const std::string gid = OldValue(installation.oldDb,
                                     "SELECT gid FROM tGameList WHERE idcdelete=0 AND svrver>0 AND gsvrpath<>'' ORDER BY gid LIMIT 1;");
    const std::string icon = OldValue(installation.oldIconDb, "SELECT gid FROM tIconList WHERE gid IS NOT NULL AND length(data)>0 ORDER BY gid LIMIT 1;");
    ASSERT_FALSE(gid.empty());
    ASSERT_FALSE(icon.empty());
    // Three kinds of damage: a deleted row, a changed option value and a removed icon file.
    Exec(installation.configFolder / "vxgamemgr.db", "DELETE FROM tGameList WHERE gid=" + gid + ";");
    Exec(installation.configFolder / "vxservice.db", "UPDATE tOption SET value='changed' WHERE name='uusername';");
    ASSERT_TRUE(fs::remove(installation.clientFolder / "local_icon" / (icon + ".ico")));

    ASSERT_EQ(RunVerify(), 1) << out << err;
    const auto lines = Lines(out);
    // True when the detail line appears somewhere after the given step line.
    const auto after = [&](const std::string& stepLine, const std::string& detail) {
        auto it = std::find(lines.begin(), lines.end(), stepLine);
        return it != lines.end() && std::find(it, lines.end(), detail) != lines.end();
    };
    const std::string games = StepLine("游戏列表 tGameList");
    EXPECT_NE(games.find("缺少 1，不同 0"), std::string::npos) << games;
    EXPECT_TRUE(after(games, "    缺少 gid=" + gid)) << out;
    const std::string account = StepLine("账号信息 tOption");
    EXPECT_NE(account.find("缺少 0，不同 1"), std::string::npos) << account;
    EXPECT_TRUE(after(account, "    不同 name=uusername: value")) << out;
    const std::string icons = StepLine("游戏图标 client/local_icon");
    EXPECT_NE(icons.find("缺少 1，不同 0"), std::string::npos) << icons;
    EXPECT_TRUE(after(icons, "    缺少 " + icon + ".ico")) << out;
    // Everything else still matches.
    int failing = 0;
    for (const auto& line : lines)
        if (line.find("应有") != std::string::npos && line.find("缺少 0，不同 0") == std::string::npos) ++failing;
    // Exactly the three damaged checks fail.
    EXPECT_EQ(failing, 3) << out;
    EXPECT_TRUE(OutHas("核对完成: 有数据缺少或不同。")) << out;
}

TEST_F(Verify, RowsTheInstallationHadBeforeAreNoConcern) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << err;
    // A row the plan does not write, changed and added after the conversion.
    Exec(installation.configFolder / "vxgamemgr.db",
         "INSERT INTO tGameList(gid, gname) VALUES(987654, 'added later');");
    Exec(installation.configFolder / "vxservice.db", "INSERT OR REPLACE INTO tOption VALUES('notfromold','x');");
    EXPECT_EQ(RunVerify(), 0) << out << err;
}

TEST_F(Verify, BeforeAConversionRowsAreMissing) {
    // Before any conversion the game list has missing rows, so its line does not show "缺少 0" and
    // the exit code is 1.
    EXPECT_EQ(RunVerify(), 1) << out << err;
    EXPECT_EQ(StepLine("游戏列表 tGameList").find("缺少 0"), std::string::npos) << out;
}

// The dry run's copies, converted, verify clean; the untouched originals do not.
TEST_F(Verify, AgreesWithADryRunOnItsCopies) {
    RemoveInvalidImage();
    // Runs the plan directly on the dry-run copies, with backup off. An exception from one step is
    // swallowed so that every step is still tried.
    const platform::DriveMap drives = platform::DriveMap::FromOptions({L"K:" + text::PathToWide(installation.driveRoot)});
    app::console::DryRunCopies copies(installation.oldDb, installation.serverFolder);
    {
        plan::vxDatabaseProc plan(drives);
        plan.SetBackupEnabled(false);
        ASSERT_TRUE(plan.Open(text::PathToWide(copies.Source()), text::PathToWide(copies.InstallFolder())));
        ASSERT_TRUE(plan.Init());
        for (const auto& step : plan.steps()) {
            try {
                step->Migrate();
            } catch (...) {
            }
        }
    }
    // Checks the converted copies; any failing check prints its formatted lines.
    const verify::Result onCopies = verify::Verify(copies.Source(), copies.InstallFolder(), drives);
    for (const auto& check : onCopies.checks)
        for (const auto& line : verify::FormatCheck(check)) EXPECT_TRUE(check.AllThere()) << line;
    EXPECT_TRUE(onCopies.AllThere());
    const verify::Result onOriginals = verify::Verify(installation.oldDb, installation.serverFolder, drives);
    // The originals were never converted, so checking them finds data missing.
    EXPECT_FALSE(onOriginals.AllThere());
    // The same steps are checked, with the same expectations.
    ASSERT_EQ(onCopies.checks.size(), onOriginals.checks.size());
    for (std::size_t i = 0; i < onCopies.checks.size(); ++i) {
        EXPECT_EQ(onCopies.checks[i].step, onOriginals.checks[i].step);
        // Icon checks are skipped when comparing expectations.
        if (onCopies.checks[i].table.starts_with("client")) continue;  // icons depend on what is already there
        EXPECT_EQ(onCopies.checks[i].expected, onOriginals.checks[i].expected) << onCopies.checks[i].table;
    }
}

TEST_F(Verify, CannotRunWhileAnotherRunHoldsTheInstallation) {
    using platform::InstallationLock;
    {
        // An exclusive holder makes verify refuse with exit 2 and name the config folder in its
        // message.
        const InstallationLock run = InstallationLock::TryAcquire(installation.configFolder, InstallationLock::Mode::Exclusive);
        ASSERT_TRUE(run.Held());
        EXPECT_EQ(RunVerify(), 2) << out;
        EXPECT_NE(err.find(installation.configFolder.string()), std::string::npos) << err;
    }
    // Another reader does not stop it.
    const InstallationLock reader = InstallationLock::TryAcquire(installation.configFolder, InstallationLock::Mode::Shared);
    ASSERT_TRUE(reader.Held());
    // A shared holder does not block it; verify then runs and returns 1, since nothing was
    // converted yet.
    EXPECT_EQ(RunVerify(), 1) << err;
}

TEST_F(Verify, CannotRunWithoutSourceOrWithAnotherMode) {
    // Refused with 2 when -source is missing, when -dryrun is added, and when the source does not
    // exist.
    EXPECT_EQ(RunVerify({L"ferrovane", L"-verify", L"-services=" + text::PathToWide(installation.serviceTable)}), 2);
    auto args = VerifyArguments();
    args.push_back(L"-dryrun");
    EXPECT_EQ(RunVerify(args), 2);
    auto missing = VerifyArguments();
    missing[2] = L"-source=" + text::PathToWide(dir / "nowhere" / "game15.db");
    EXPECT_EQ(RunVerify(missing), 2);
}

}  // namespace
}  // namespace consoletest
