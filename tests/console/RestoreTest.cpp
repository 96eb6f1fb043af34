/*
 * Tests the unattended restore mode: a conversion run first writes its backup archive into the
 * 2018 config folder, then a run with -restore puts the databases back from it. ConfigFiles
 * compares the config folder's bytes without that archive, so a comparison before and after a
 * conversion is not upset by the archive the conversion adds. The cases are a full restore,
 * archives cut short, paths that are refused before anything starts, and a service that will not
 * stop. Exit code 0 means success, 1 a problem met during the run, and 2 a refusal with nothing
 * done.
 */
#include "sqlite/CppSQLite3DB.h"
#include "tests/console/UnattendedFixture.h"
#include "text/Encoding.h"

namespace consoletest {
namespace {

namespace fs = std::filesystem;

class Restore : public Unattended {
protected:
    // A restore run gets no -source and no drive option: only the archive and the service table.
    std::vector<std::wstring> RestoreArguments(const fs::path& archive) const {
        return {L"ferrovane", L"-unattended", L"-restore=" + text::PathToWide(archive),
                L"-services=" + text::PathToWide(installation.serviceTable)};
    }
    // The files of the 2018 config folder with their bytes (the backup archive left out).
    std::map<std::string, std::string> ConfigFiles() const {
        // Snapshot keys are paths relative to the config folder, so the archive, which lies
        // directly in that folder, is keyed by its bare file name.
        auto files = Snapshot(installation.configFolder);
        files.erase(BackupArchive().filename().string());
        return files;
    }
};

TEST_F(Restore, BringsTheDatabasesBackAfterAConversion) {
    RemoveInvalidImage();
    const auto before = ConfigFiles();
    ASSERT_EQ(Run(), 0) << out << err;
    const auto converted = ConfigFiles();
    // Makes sure the conversion really changed these two databases; otherwise the equality after
    // the restore would prove nothing.
    ASSERT_NE(converted.at("vxgamemgr.db"), before.at("vxgamemgr.db"));
    ASSERT_NE(converted.at("vxservice.db"), before.at("vxservice.db"));

    ASSERT_EQ(Run(RestoreArguments(BackupArchive())), 0) << out << err;
    EXPECT_EQ(ConfigFiles(), before);  // byte for byte, nothing more, nothing less
    ExpectServicesRunning();

    const auto lines = Lines(out);
    // 3 stop lines, 7 restored files, 3 start lines, then the outcome and the log path: 15 lines.
    ASSERT_EQ(lines.size(), 3u + 7u + 3u + 2u) << out;
    EXPECT_EQ(lines[0], "停止 主服务　　　　　  ...   成功");
    // The restore lines are expected in this order, which is the files sorted by name.
    const char* files[] = {"config.ini", "extrapp.db", "ksafe.db", "vxdiskless.db",
                           "vxgamemgr.db", "vxpudisk.db", "vxservice.db"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[3 + i], std::string("还原 ") + files[i] + " ...  成功") << out;
    EXPECT_EQ(lines[10], "启动 主服务　　　　　  ...   成功");
    EXPECT_EQ(lines[13], "还原成功");
    EXPECT_EQ(lines[14], "还原日志: " + text::WideToUtf8(app::LogFilePath()));
    const std::string log = ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_NE(log.find("restored '" + (installation.configFolder / "vxgamemgr.db").string() + "' from archive file."),
              std::string::npos)
        << log;
}

TEST_F(Restore, ATruncatedArchiveIsRefusedWithNothingChanged) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << out << err;
    const std::string archive = ReadFile(BackupArchive());
    const auto converted = ConfigFiles();
    const std::string services = ReadFile(installation.serviceTable);

    const fs::path truncated = installation.configFolder / "config-backup-cut.zip";
    // Three cuts of the archive: one byte short, half its length, and only its first 100 bytes.
    for (size_t keep : {archive.size() - 1, archive.size() / 2, size_t{100}}) {
        testsupport::WriteFile(truncated, archive.substr(0, keep));
        EXPECT_EQ(Run(RestoreArguments(truncated)), 1) << keep << out << err;
        EXPECT_NE(err.find("备份文件无法使用，未做任何改动"), std::string::npos) << err;
        EXPECT_TRUE(OutHas("还原遇到问题")) << out;
        // No stop line at all: the archive is refused before the service stage begins.
        EXPECT_EQ(out.find("停止 "), std::string::npos) << out;
        auto now = ConfigFiles();
        // The cut copy lies in the config folder too, so it is taken out before comparing with the
        // converted files.
        now.erase(truncated.filename().string());
        EXPECT_EQ(now, converted) << keep;
        // No service was stopped or started: the table was never rewritten.
        EXPECT_EQ(ReadFile(installation.serviceTable), services) << keep;
    }
}

TEST_F(Restore, RefusesAMissingOrMovedArchiveAndADryRun) {
    // An archive-shaped name that no run has written.
    const fs::path missing = installation.configFolder / "config-backup00000000000000.zip";
    EXPECT_EQ(Run(RestoreArguments(missing)), 2);
    EXPECT_EQ(err, "无法找到备份文件: \"" + missing.string() + "\"\n");
    // A folder given as the archive, and then an empty path, are both refused with 2.
    EXPECT_EQ(Run(RestoreArguments(installation.configFolder)), 2);  // a folder
    auto args = RestoreArguments(missing);
    args.back() = L"-restore=";
    EXPECT_EQ(Run(args), 2);

    // A backup moved out of its config folder would restore into the wrong folder.
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << out << err;
    // A real archive, copied to the test folder outside the config folder it backs up.
    fs::copy_file(BackupArchive(), dir / BackupArchive().filename());
    EXPECT_EQ(Run(RestoreArguments(dir / BackupArchive().filename())), 2);
    EXPECT_EQ(err, "备份文件不在它所备份的文件夹中: \"" + (dir / BackupArchive().filename()).string() + "\"\n");
    // Nothing was restored beside the moved copy.
    EXPECT_FALSE(fs::exists(dir / "vxgamemgr.db"));

    const auto before = ConfigFiles();
    // -dryrun together with -restore is refused with 2, and the config folder and the services
    // stay as they were.
    fs::copy_file(installation.configFolder / "vxgamemgr.db", dir / "x.db");
    args = RestoreArguments(dir / "x.db");
    args.push_back(L"-dryrun");
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(ConfigFiles(), before);
    ExpectServicesRunning();
}

TEST_F(Restore, AServiceThatWillNotStopLeavesTheDatabasesAlone) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << out << err;
    const auto converted = ConfigFiles();
    // Gives vxgamemgr64 a stop error in the service table, so stopping that service reports
    // failure.
    ASSERT_TRUE(platform::WriteProfileString(installation.serviceTable, L"vxgamemgr64", L"stoperror", L"1051"));
    EXPECT_EQ(Run(RestoreArguments(BackupArchive())), 1) << out << err;
    EXPECT_TRUE(OutHas("停止 游戏更新服务　　  ...   失败")) << out;
    // No restore line: the databases are never touched once a stop has failed.
    EXPECT_EQ(out.find("还原 "), std::string::npos) << out;
    EXPECT_EQ(ConfigFiles(), converted);
    ExpectServicesRunning();
}

}  // namespace
}  // namespace consoletest
