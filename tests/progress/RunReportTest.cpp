/*
 * Checks the JSON text the run report is made with, where the report lies, and what a run writes
 * into it. JsonWriter must quote any byte string into valid UTF-8 JSON and lay out nested values
 * with two-space indents. A run over the sample installation must list every service stop, step
 * and image in list order, each with its kind, result, rows, error, duration and step number, and
 * its errors must match the log. A halted run lists only its stops.
 */
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/progress/JsonWriter.h"
#include "app/progress/RunReport.h"
#include "migration/DBMigrFunctor.h"
#include "tests/progress/RunFixture.h"
#include "text/Encoding.h"
#include "tools/sample/SampleInstallation.h"

namespace progresstest {
namespace {

namespace fs = std::filesystem;
using app::progress::ConversionRun;
using app::progress::JsonWriter;
using app::progress::RunReport;

// Same step wrapper as in the other run tests: the lambda's return value is the row count, and a
// throw fails the step.
std::shared_ptr<migration::IDBMigration> Step(std::string name, std::function<std::uint32_t()> f) {
    return std::make_shared<migration::DBMigrFunctor>(std::move(name), std::move(f));
}

// A parse error fails the test and prints the text, but the possibly empty object is still
// returned so the caller's checks go on.
QJsonObject Parse(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    return document.object();
}

// A missing or non-string value gives an empty string.
std::string Str(const QJsonValue& value) { return value.toString().toStdString(); }

TEST(JsonWriter, QuotesEveryStringAsValidUtf8) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"tab\tnew\nret\rbs\bff\f", R"("tab\tnew\nret\rbs\bff\f")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
        {"转换 游戏列表", "\"转换 游戏列表\""},
        {"\xF0\x9F\x98\x80 U+1F600", "\"\xF0\x9F\x98\x80 U+1F600\""},
        {"/ stays", R"("/ stays")"},
        // Not well-formed: each offending byte becomes U+FFFD.
        {"\x80", "\"\xEF\xBF\xBD\""},                                    // lone continuation byte
        {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                    // overlong NUL
        {"\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},    // overlong slash
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},    // surrogate D800
        {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
        {"a\xE4\xB8", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // cut sequence at the end
        {"\xCA\xFD\xBE\xDD", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // GBK 数据
        // GBK 游戏 ends in CF B7, which happens to be well-formed UTF-8 (U+03F7).
        {"\xD3\xCE\xCF\xB7", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xCF\xB7\""},
        {"\xFF\"", "\"\xEF\xBF\xBD\\\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonWriter::Quote(c.in), c.out) << testing::PrintToString(c.in);
        // Whatever went in, a JSON parser reads the document back.
        JsonWriter json;
        // The input serves as both key and value; Parse fails the test if either breaks the
        // document.
        json.BeginObject().Key(c.in).String(c.in).EndObject();
        Parse(json.Text());
    }
}

TEST(JsonWriter, PlacesCommasAndIndentation) {
    // Expected layout: two spaces per level, a comma after every member but the last, empty arrays
    // and objects on one line as [] and {}, and a final newline.
    JsonWriter json;
    json.BeginObject();
    json.Key("a").Number(-1);
    json.Key("b").BeginArray().EndArray();
    json.Key("c").BeginArray().Bool(true).Null().BeginObject().Key("d").String("e").EndObject().EndArray();
    json.Key("f").BeginObject().EndObject();
    json.EndObject();
    EXPECT_EQ(json.Text(),
              "{\n"
              "  \"a\": -1,\n"
              "  \"b\": [],\n"
              "  \"c\": [\n"
              "    true,\n"
              "    null,\n"
              "    {\n"
              "      \"d\": \"e\"\n"
              "    }\n"
              "  ],\n"
              "  \"f\": {}\n"
              "}\n");
}

TEST(RunReport, LiesBesideTheLog) {
    // The report path is the log path with .json in place of .log; non-ASCII folders pass through
    // WideToPath, and an empty log path gives an empty report path.
    EXPECT_EQ(RunReport::PathBesideLog(L"/srv/ferrovane-20181105093012.log"),
              fs::path("/srv/ferrovane-20181105093012.json"));
    EXPECT_EQ(RunReport::PathBesideLog(L"/旧 数据/ferrovane-20181105093012.log"),
              text::WideToPath(L"/旧 数据/ferrovane-20181105093012.json"));
    EXPECT_TRUE(RunReport::PathBesideLog(L"").empty());
}

class RunReportTest : public RunFixture {};

// A run over the sample's image drive: one step fails, one image is refused at loading and
// one fails to convert; the report holds each action in list order with what was logged.
TEST_F(RunReportTest, RecordsEveryActionOfAFailedRun) {
    const sample::SampleInstallation installation = sample::WriteSampleInstallation(dir / "netbar", 1);
    app::SetCommandLineArguments(
        {L"ferrovane", L"-services=" + text::PathToWide(table), sample::DriveOption(installation)});
    // win7 loses a restore-point file: it loads, then fails to convert.
    ASSERT_TRUE(fs::remove(installation.driveRoot / "kimage" / "win7" / "win7_9.rpd"));

    fs::path reportPath;
    {
        ConversionRun run(view);
        run.SetSource(text::PathToWide(installation.oldDb));
        run.SetPlanBuilder([](const std::wstring&, const std::wstring&, ConversionRun::Steps& steps) {
            steps = {Step("选项", [] { return 36u; }), Step("", [] { return 5u; }),
                     Step("bad", []() -> std::uint32_t { throw std::runtime_error("table[\"tX\"] not exists.\nend"); }),
                     Step("后来", [] { return 1u; })};
            return true;
        });
        ASSERT_TRUE(RunToEnd(run));
        reportPath = run.ReportPath();
        // The failing step makes the whole outcome a failure.
        EXPECT_EQ(run.Report().GetOutcome(), RunReport::Outcome::Failure);
    }
    const std::wstring logFile = app::LogFilePath();
    // The report is found from the log file name alone.
    EXPECT_EQ(reportPath, RunReport::PathBesideLog(logFile));
    ASSERT_TRUE(fs::exists(reportPath)) << reportPath;
    const QJsonObject report = Parse(testsupport::ReadFile(reportPath));

    EXPECT_EQ(Str(report["outcome"]), "failure");
    EXPECT_FALSE(report["dryRun"].toBool());
    EXPECT_EQ(Str(report["log"]), text::WideToUtf8(logFile));
    EXPECT_TRUE(report["backupArchive"].isNull());  // this plan made no backup
    // xp and 网吧系统 convert; win10.1 and win7 are the two failures.
    EXPECT_EQ(report["imagesConverted"].toInt(), 2);
    EXPECT_EQ(report["imagesFailed"].toInt(), 2);

    const QJsonArray actions = report["actions"].toArray();
    // Three stops, four steps and four images; the unnamed step has no line but still has an
    // action.
    ASSERT_EQ(actions.size(), 3 + 4 + 4);
    // The services in the order of their lines.
    for (int i = 0; i < 3; ++i) {
        const QJsonObject a = actions[i].toObject();
        EXPECT_EQ(Str(a["kind"]), "service");
        EXPECT_EQ(Str(a["result"]), "success");
        EXPECT_TRUE(a["rows"].isNull());
        // The action's name follows "停止 " at the start of the line with the same index, so the
        // actions keep line order.
        EXPECT_EQ(view.lines[i].rfind(L"停止 " + text::Utf8ToWide(Str(a["name"])), 0), 0u) << Str(a["name"]);
    }
    struct Expected {
        const char* kind;
        const char* name;
        const char* result;
        int rows;  // -1: null
        std::string error;
    } expected[] = {
        {"step", "选项", "success", 36, ""},
        {"step", "", "success", 5, ""},
        {"step", "bad", "failure", -1, "strategy.execute: table[\"tX\"] not exists.\nend"},
        {"step", "后来", "success", 1, ""},
        {"image", "win10.1", "failure", -1, "load image folder["},
        {"image", "win7", "failure", -1, "win7_9.rpd"},
        {"image", "xp", "success", -1, ""},
        {"image", "网吧系统", "success", -1, ""},
    };
    for (int i = 0; i < 8; ++i) {
        const QJsonObject a = actions[3 + i].toObject();
        const Expected& e = expected[i];
        EXPECT_EQ(Str(a["kind"]), e.kind) << i;
        EXPECT_EQ(Str(a["name"]), e.name) << i;
        EXPECT_EQ(Str(a["result"]), e.result) << e.name;
        if (e.rows < 0)
            EXPECT_TRUE(a["rows"].isNull()) << e.name;
        else
            EXPECT_EQ(a["rows"].toInt(), e.rows) << e.name;
        // Errors are matched as substrings; the bad step's thrown text is kept whole, quotes and
        // newline included, after the strategy.execute: prefix. Str gives "" for a missing error
        // too, so a success passes whether the key is absent or empty.
        if (e.error.empty())
            EXPECT_EQ(Str(a["error"]), "") << e.name;
        else
            EXPECT_NE(Str(a["error"]).find(e.error), std::string::npos) << e.name << ": " << Str(a["error"]);
        // The -1 default fails this check when durationMs is missing or not a number.
        EXPECT_GE(a["durationMs"].toInt(-1), 0) << e.name;
        // Steps are numbered 1 to 4 in plan order, with the unnamed step counted as number 2.
        if (i < 4) {
            EXPECT_EQ(a["number"].toInt(), i + 1) << e.name;
        }
    }
    // The error texts are the ones in the log.
    const std::string log = LogText();
    // Indices 5, 7 and 8 are the failed step, win10.1 and win7.
    for (int i : {5, 7, 8}) {
        const std::string error = Str(actions[i].toObject()["error"]);
        EXPECT_NE(log.find("[error] " + error), std::string::npos) << error << "\n" << log;
    }
}

TEST_F(RunReportTest, AHaltedRunReportsItsStops) {
    WriteServices("stoperror=1051");
    fs::path reportPath;
    {
        ConversionRun run(view);
        // No plan builder is set; the run halts at the failed stop before any plan is built.
        ASSERT_TRUE(RunToEnd(run));
        reportPath = run.ReportPath();
    }
    const QJsonObject report = Parse(testsupport::ReadFile(reportPath));
    EXPECT_EQ(Str(report["outcome"]), "halted");
    const QJsonArray actions = report["actions"].toArray();
    // Only the three stops are reported, since the run never reached the steps.
    ASSERT_EQ(actions.size(), 3);
    int failed = 0;
    for (const auto& value : actions) {
        const QJsonObject a = value.toObject();
        // Every stop ends with a final result; the halt leaves none of them running.
        EXPECT_NE(Str(a["result"]), "running") << Str(a["name"]);
        if (Str(a["result"]) == "failure") {
            ++failed;
            // The report names the service vxgamemgr, without the 64 of its table section, and
            // uses that name in the error.
            EXPECT_EQ(Str(a["service"]), "vxgamemgr");
            EXPECT_EQ(Str(a["error"]), "stop service 'vxgamemgr' failed.");
        }
    }
    EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace progresstest
