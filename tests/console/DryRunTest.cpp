#include <QJsonArray>

#include <cstdlib>
#include <optional>

#include "log/RunTimestamp.h"
#include "tests/console/UnattendedFixture.h"
#include "text/Encoding.h"

namespace consoletest {
namespace {

namespace fs = std::filesystem;

class DryRun : public Unattended {
protected:
    // Each test gets a temporary folder of its own for the dry run's copies, so that tests
    // running at once never see each other's.
    void SetUp() override {
        Unattended::SetUp();
        const char* previous = std::getenv("TMPDIR");
        savedTmpdir_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        fs::create_directories(dir / "tmp");
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (savedTmpdir_)
            setenv("TMPDIR", savedTmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        Unattended::TearDown();
    }
    std::optional<std::string> savedTmpdir_;

    std::vector<std::wstring> DryRunArguments() const {
        auto args = Arguments();
        args.push_back(L"-dryrun");
        return args;
    }
    // Dry-run folders of this process's runs left in the temporary folder.
    std::vector<fs::path> LeftCopies() const {
        std::vector<fs::path> left;
        const std::string prefix = "ferrovane-dryrun-" + logging::RunTimestamp() + "-";
        for (const auto& entry : fs::directory_iterator(dir / "tmp"))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) left.push_back(entry.path());
        return left;
    }
};

TEST_F(DryRun, ConvertsCopiesAndLeavesBothInstallationsAsTheyWere) {
    RemoveInvalidImage();
    const auto before = Snapshot(dir / "netbar");
    ASSERT_EQ(Run(DryRunArguments()), 0) << out << err;

    // Byte for byte: the databases, INI files, icons, images and the service table.
    EXPECT_EQ(Snapshot(dir / "netbar"), before);
    EXPECT_TRUE(LeftCopies().empty());

    auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u + 33u + 1u + 4u) << out;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(EndsWith(lines[i], "  ...   未停止（试运行）")) << lines[i];
    for (int i = 3; i < 36; ++i) EXPECT_NE(lines[i].find(" ...  成功  处理"), std::string::npos) << lines[i];
    EXPECT_TRUE(OutHas("转换 游戏列表　　　　 ...  成功  处理" + std::to_string(installation.copiedGames) + "条数据"))
        << out;
    EXPECT_EQ(lines[36], "成功转换3个镜像");  // loaded, not converted
    EXPECT_EQ(lines[37], "试运行成功");
    EXPECT_EQ(lines[39], "转换日志: " + text::WideToUtf8(app::LogFilePath()));
    EXPECT_EQ(lines[40], "运行报告: " + ReportPath().string());

    const QJsonObject report = ReadReport();
    EXPECT_TRUE(report["dryRun"].toBool());
    EXPECT_EQ(Str(report["outcome"]), "success");
    EXPECT_TRUE(report["backupArchive"].isNull());
    const QJsonArray actions = report["actions"].toArray();
    ASSERT_EQ(actions.size(), 3 + 46 + 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Str(actions[i].toObject()["result"]), "skipped");
    for (int i = 49; i < 52; ++i) EXPECT_EQ(Str(actions[i].toObject()["result"]), "loaded");
    EXPECT_EQ(report["imagesConverted"].toInt(), 0);
    // No archive is written, not even into the copies.
    const std::string log = testsupport::ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_EQ(log.find("backup database in"), std::string::npos) << log;
}

TEST_F(DryRun, CreatesNoMissingOldDatabase) {
    // Without the old ksafe.db the security steps fail, as in a real run, on the copy only.
    fs::remove(installation.oldSecurityDb);
    const auto before = Snapshot(dir / "netbar");
    // The source given as the product folder above the old config folder.
    auto args = DryRunArguments();
    args[2] = L"-source=" + text::PathToWide(installation.oldProduct);
    ASSERT_EQ(Run(args), 1) << out << err;
    EXPECT_FALSE(fs::exists(installation.oldSecurityDb));
    EXPECT_EQ(Snapshot(dir / "netbar"), before);
    EXPECT_TRUE(LeftCopies().empty());
    EXPECT_TRUE(OutHas("试运行遇到问题")) << out;
    EXPECT_NE(out.find(" ...  失败"), std::string::npos) << out;
    // The refused image is reported as in a real run.
    const QJsonArray actions = ReadReport()["actions"].toArray();
    EXPECT_EQ(Str(actions.last().toObject()["result"]), "loaded");
    EXPECT_EQ(ReadReport()["imagesFailed"].toInt(), 1);
}

}  // namespace
}  // namespace consoletest
