#include "app/console/UnattendedRun.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sstream>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "platform/Profile.h"
#include "sqlite/CppSQLite3DB.h"
#include "tests/support/TempDir.h"
#include "text/Encoding.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace {

using testsupport::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class Unattended : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_console";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    void SetUp() override { installation = sample::WriteSampleInstallation(dir / "netbar", 1); }
    void TearDown() override { app::ShutdownRunLog(); }

    // The sample holds one image whose name is invalid on purpose; a clean run goes without it.
    void RemoveInvalidImage() {
        std::filesystem::remove_all(dir / "netbar");
        installation = sample::WriteSampleInstallation(dir / "netbar", 1, false);
    }

    std::vector<std::wstring> Arguments() const {
        return {L"ferrovane", L"-unattended", L"-source=" + text::PathToWide(installation.oldDb),
                L"-services=" + text::PathToWide(installation.serviceTable), sample::DriveOption(installation)};
    }

    int Run(std::vector<std::wstring> args) {
        app::SetCommandLineArguments(std::move(args));
        std::ostringstream o, e;
        int code = app::console::RunUnattended(o, e, {dir / "ferrovane", 5});
        out = o.str();
        err = e.str();
        return code;
    }
    int Run() { return Run(Arguments()); }

    std::wstring State(const wchar_t* service) const {
        return platform::GetProfileString(installation.serviceTable, service, L"state", L"");
    }
    void ExpectServicesRunning() const {
        for (auto s : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"}) EXPECT_EQ(State(s), L"running") << s;
    }
    bool OutHas(const std::string& line) const {
        auto lines = Lines(out);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    testsupport::TempDir dir;
    sample::SampleInstallation installation;
    std::string out, err;
};

TEST_F(Unattended, AllStagesSucceed) {
    RemoveInvalidImage();
    ASSERT_EQ(Run(), 0) << out << err;
    auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u + 33u + 1u + 4u) << out;  // stops, named steps, images, outcome
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(EndsWith(lines[i], "  ...   成功")) << lines[i];
    EXPECT_EQ(lines[3].rfind("转换 主服务设置", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find(" ...  成功  处理"), std::string::npos) << lines[3];
    EXPECT_TRUE(OutHas("转换 游戏列表　　　　 ...  成功  处理" + std::to_string(installation.copiedGames) + "条数据"))
        << out;
    EXPECT_TRUE(OutHas("成功转换3个镜像")) << out;
    EXPECT_EQ(lines[lines.size() - 4], "转换成功");
    EXPECT_EQ(lines[lines.size() - 3], "数据库已成功从老版本Tarvolt转换至2018版本。");
    EXPECT_EQ(lines[lines.size() - 2], "点击 [完成] 启动Tarvolt服务并退出该工具。");
    EXPECT_EQ(lines.back(), "转换日志: " + text::WideToUtf8(app::LogFilePath()));
    EXPECT_EQ(out.find("转换遇到问题"), std::string::npos);
    EXPECT_TRUE(err.empty()) << err;
    ExpectServicesRunning();
    EXPECT_TRUE(std::filesystem::exists(installation.driveRoot / "kimage" / "win7" / "image.xml"));
    std::string log = ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_NE(log.find("[info] convert images: 3 images succeed."), std::string::npos) << log;
}

TEST_F(Unattended, AFailedStopHaltsWithNothingTouched) {
    ASSERT_TRUE(platform::WriteProfileString(installation.serviceTable, L"vxgamemgr64", L"stoperror", L"1051"));
    const std::string before = ReadFile(installation.configFolder / "vxgamemgr.db");
    ASSERT_EQ(Run(), 1) << out << err;
    EXPECT_TRUE(OutHas("停止 游戏更新服务　　  ...   失败")) << out;
    EXPECT_TRUE(OutHas("转换遇到问题，点击[下一步]继续。")) << out;
    EXPECT_TRUE(OutHas("转换遇到问题"));
    EXPECT_TRUE(OutHas("点击 [完成] 退出该工具。"));
    EXPECT_EQ(out.find("转换 "), std::string::npos) << out;
    EXPECT_EQ(ReadFile(installation.configFolder / "vxgamemgr.db"), before);
    // No backup either: it is made by the database stage, which never started.
    for (const auto& entry : std::filesystem::directory_iterator(installation.configFolder))
        EXPECT_NE(entry.path().extension(), ".zip") << entry.path();
    EXPECT_EQ(State(L"vxserver64"), L"running");
    EXPECT_EQ(State(L"vxdiskless64"), L"running");
}

TEST_F(Unattended, AFailedStepLetsTheOthersAndTheImagesRun) {
    RemoveInvalidImage();
    {
        sqlite::CppSQLite3DB db;
        db.open((installation.configFolder / "vxgamemgr.db").c_str());
        db.exec("DROP TABLE tGameList");
    }
    ASSERT_EQ(Run(), 1) << out << err;
    EXPECT_TRUE(OutHas("转换 游戏列表　　　　 ...  失败")) << out;
    EXPECT_TRUE(OutHas("成功转换3个镜像")) << out;
    auto lines = Lines(out);
    auto failed = std::find(lines.begin(), lines.end(), "转换 游戏列表　　　　 ...  失败");
    ASSERT_NE(failed, lines.end());
    EXPECT_NE((failed + 1)->find("成功  处理"), std::string::npos) << *(failed + 1);
    EXPECT_EQ(lines[lines.size() - 4], "转换遇到问题");
    ExpectServicesRunning();
}

TEST_F(Unattended, NoImageRootEndsAsFailed) {
    auto args = Arguments();
    args.back() = L"-drive=K:" + text::PathToWide(dir / "no-such-drive");
    ASSERT_EQ(Run(args), 1) << out << err;
    EXPECT_TRUE(OutHas("成功转换0个镜像")) << out;
    EXPECT_EQ(out.find("失败"), std::string::npos) << out;
    ExpectServicesRunning();
}

TEST_F(Unattended, RefusesWithoutInstallationOrSource) {
    const std::string table = ReadFile(installation.serviceTable);
    testsupport::WriteFile(installation.serviceTable, "[vxgamemgr64]\nbinpath=/x\nstate=running\n");
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(err, "未检测到Tarvolt2018版服务，无法继续转换数据。\n点击[确定]退出。\n");
    EXPECT_TRUE(out.empty());

    testsupport::WriteFile(installation.serviceTable, table);
    auto args = Arguments();
    args[2] = L"-source=" + text::PathToWide(dir / "旧 数据" / "game15.db");
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(err, "无法找到数据库文件:\n    \"" + (dir / "旧 数据" / "game15.db").string() +
                       "\"。\n请选择老版本Tarvolt数据库 game15.db 的位置。\n");
    args.erase(args.begin() + 2);
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(err, "无法找到数据库文件:\n    \"\"。\n请选择老版本Tarvolt数据库 game15.db 的位置。\n");
    ExpectServicesRunning();
}

}  // namespace
