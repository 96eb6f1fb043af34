/*
 * Runs the unattended conversion end to end on the sample installation. It covers a full success,
 * a failed service stop that halts the run before any database is touched, a failed step that the
 * other steps and the images outlive, a backup whose check fails, a drive with no images, and
 * refusals before the start. A run returns 0 on success, 1 when it met a problem, and 2 when it
 * refused to start; the printed lines and the JSON report are checked against these outcomes.
 */
#include "sqlite/CppSQLite3DB.h"
#include "tests/console/UnattendedFixture.h"
#include "text/Encoding.h"

namespace consoletest {
namespace {

TEST_F(Unattended, AllStagesSucceed) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << out << err;
    auto lines = Lines(out);
    // 3 + 33 + 1 + 5 = 42 lines, while the report holds 3 + 46 + 3 = 52 actions, so not every step
    // action gets a printed line.
    ASSERT_EQ(lines.size(), 3u + 33u + 1u + 5u) << out;  // stops, named steps, images, outcome
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(EndsWith(lines[i], "  ...   成功")) << lines[i];
    // The first step line directly follows the three stops.
    EXPECT_EQ(lines[3].rfind("转换 主服务设置", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(" ...  成功  处理"), std::string::npos) << lines[3];
    EXPECT_TRUE(OutHas("转换 游戏列表　　　　 ...  成功  处理" + std::to_string(installation.copiedGames) + "条数据"))
        << out;
    EXPECT_TRUE(OutHas("成功转换3个镜像")) << out;
    // The last five lines are the outcome, two lines of advice, the log path and the report path.
    EXPECT_EQ(lines[lines.size() - 5], "转换成功");
    EXPECT_EQ(lines[lines.size() - 4], "数据库已成功从老版本Tarvolt转换至2018版本。");
    EXPECT_EQ(lines[lines.size() - 3], "点击 [完成] 启动Tarvolt服务并退出该工具。");
    EXPECT_EQ(lines[lines.size() - 2], "转换日志: " + text::WideToUtf8(app::LogFilePath()));
    const std::filesystem::path reportPath = ReportPath();
    EXPECT_EQ(lines.back(), "运行报告: " + reportPath.string());
    const QJsonObject report = ReadReport();
    EXPECT_EQ(Str(report["outcome"]), "success");
    EXPECT_EQ(Str(report["backupArchive"]), BackupArchive().string());
    EXPECT_TRUE(report["backupChecked"].toBool());
    EXPECT_EQ(report["imagesConverted"].toInt(), 3);
    EXPECT_EQ(report["imagesFailed"].toInt(), 0);
    // 3 service, 46 step and 3 image actions.
    EXPECT_EQ(report["actions"].toArray().size(), 3 + 46 + 3);
    EXPECT_EQ(out.find("转换遇到问题"), std::string::npos);
    EXPECT_TRUE(err.empty()) << err;
    ExpectServicesRunning();
    // A converted image leaves image.xml in its folder under the drive root's kimage folder.
    EXPECT_TRUE(std::filesystem::exists(installation.driveRoot / "kimage" / "win7" / "image.xml"));
    std::string log = ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_NE(log.find("[info] convert images: 3 images succeed."), std::string::npos) << log;
}

TEST_F(Unattended, AFailedStopHaltsWithNothingTouched) {
    // A stop error for vxgamemgr64 in the service table makes its stop fail.
    ASSERT_TRUE(platform::WriteProfileString(installation.serviceTable, L"vxgamemgr64", L"stoperror", L"1051"));
    const std::string before = ReadFile(installation.configFolder / "vxgamemgr.db");
    ASSERT_EQ(Run(), 1) << out << err;
    EXPECT_TRUE(OutHas("停止 游戏更新服务　　  ...   失败")) << out;
    EXPECT_TRUE(OutHas("转换遇到问题，点击[下一步]继续。")) << out;
    EXPECT_TRUE(OutHas("转换遇到问题"));
    EXPECT_TRUE(OutHas("点击 [完成] 退出该工具。"));
    // No conversion line: the run halts before the database stage.
    EXPECT_EQ(out.find("转换 "), std::string::npos) << out;
    EXPECT_EQ(ReadFile(installation.configFolder / "vxgamemgr.db"), before);
    // No backup either: it is made by the database stage, which never started.
    for (const auto& entry : std::filesystem::directory_iterator(installation.configFolder))
        EXPECT_NE(entry.path().extension(), ".zip") << entry.path();
    // The two services whose stops were not refused are running again afterwards.
    EXPECT_EQ(State(L"vxserver64"), L"running");
    EXPECT_EQ(State(L"vxdiskless64"), L"running");
}

TEST_F(Unattended, AFailedStepLetsTheOthersAndTheImagesRun) {
    RemoveInvalidImage();
    {
        // The connection is closed at the end of this scope, before the run opens the database.
        sqlite::CppSQLite3DB db;
        db.open((installation.configFolder / "vxgamemgr.db").c_str());
        // Without tGameList, the game list step fails.
        db.exec("DROP TABLE tGameList");
    }
    ASSERT_EQ(Run(), 1) << out << err;
    EXPECT_TRUE(OutHas("转换 游戏列表　　　　 ...  失败")) << out;
    EXPECT_TRUE(OutHas("成功转换3个镜像")) << out;
    auto lines = Lines(out);
    auto failed = std::find(lines.begin(), lines.end(), "转换 游戏列表　　　　 ...  失败");
    ASSERT_NE(failed, lines.end());
    // The step after the failed one still runs and succeeds.
    EXPECT_NE((failed + 1)->find("成功  处理"), std::string::npos) << *(failed + 1);
    EXPECT_EQ(lines[lines.size() - 5], "转换遇到问题");
    ExpectServicesRunning();
}

TEST_F(Unattended, ABackupThatDoesNotReadBackIsShownAndTheRunGoesOn) {
    RemoveInvalidImage();
    // A folder where the archive belongs: the backup cannot be written.
    std::filesystem::create_directories(BackupArchive());
    // Exit 0: a failed backup check is shown but does not count as a failure of the run.
    ASSERT_EQ(Run(), 0) << out << err;
    auto lines = Lines(out);
    ASSERT_GT(lines.size(), 4u) << out;
    // The check line stands between the three stops and the first step.
    EXPECT_EQ(lines[3], "检查备份 " + BackupArchive().filename().string() + " ...  失败") << out;
    EXPECT_EQ(lines[4].rfind("转换 主服务设置", 0), 0u) << lines[4];
    EXPECT_TRUE(OutHas("成功转换3个镜像")) << out;
    const std::string log = ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_NE(log.find("[error] backup archive '" + BackupArchive().string() + "' failed its check: "), std::string::npos)
        << log;
    const QJsonObject report = ReadReport();
    EXPECT_FALSE(report["backupChecked"].toBool());
    EXPECT_NE(Str(report["backupError"]), "");
}

TEST_F(Unattended, NoImageRootEndsAsFailed) {
    auto args = Arguments();
    // Replaces the drive option, the last argument, with a folder that does not exist.
    args.back() = L"-drive=K:" + text::PathToWide(dir / "no-such-drive");
    // Exit 1 although no line reports a failure: converting no image at all ends the run as
    // failed.
    ASSERT_EQ(Run(args), 1) << out << err;
    EXPECT_TRUE(OutHas("成功转换0个镜像")) << out;
    EXPECT_EQ(out.find("失败"), std::string::npos) << out;
    ExpectServicesRunning();
}

TEST_F(Unattended, RefusesWithoutInstallationOrSource) {
    const std::string table = ReadFile(installation.serviceTable);
    // A service table holding only vxgamemgr64: no 2018 installation is detected, and nothing is
    // printed on standard output.
    testsupport::WriteFile(installation.serviceTable, "[vxgamemgr64]\nbinpath=/x\nstate=running\n");
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(err, "未检测到Tarvolt2018版服务，无法继续转换数据。\n点击[确定]退出。\n");
    EXPECT_TRUE(out.empty());

    testsupport::WriteFile(installation.serviceTable, table);
    auto args = Arguments();
    // The missing path is printed in quotes, with its space and non-ASCII folder name as they are.
    args[2] = L"-source=" + text::PathToWide(dir / "旧 数据" / "game15.db");
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(err, "无法找到数据库文件:\n    \"" + (dir / "旧 数据" / "game15.db").string() +
                       "\"。\n请选择老版本Tarvolt数据库 game15.db 的位置。\n");
    // Without any -source, the message quotes an empty path.
    args.erase(args.begin() + 2);
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(err, "无法找到数据库文件:\n    \"\"。\n请选择老版本Tarvolt数据库 game15.db 的位置。\n");
    ExpectServicesRunning();
}

}  // namespace
}  // namespace consoletest
