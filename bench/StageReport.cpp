// The driver of the stage benchmark: writes the sample installation, runs every measurement
// in a child process on a fresh copy of it, and prints the figures, ratios and goals.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/Process.h"
#include "bench/Stage.h"
#include "platform/ExecutablePath.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// The upper bound ParseOptions accepts for each --scale value.
constexpr int kMaxScale = 10000;

// The driver's settings, filled by ParseOptions; each field keeps this default unless its flag is
// given.
struct Options {
    std::vector<int> scales{100};
    int runs = 3;
    int baselineRows = 20;
    fs::path dir;  // empty: a fresh folder under the temporary directory, removed at the end
    bool keep = false;
    bool steps = false;
    int archiveRuns = 0;  // 0: at least 15, at least --runs
};

// Returns 2, the exit status RunStageReport gives for a command line it cannot parse.
int Usage() {
    std::fputs(
        "usage: ferrovane-bench stage [--scale=N[,N...]] [--runs=N] [--baseline-rows=N] [--dir=DIR] [--keep]\n"
        "                             [--archive-runs=N] [--steps]\n"
        "  Measures the database stage (Open without the backup, Init, every step) and the backup\n"
        "  archive on a sample installation of scale N (1 to 10000, default 100; several scales run\n"
        "  one after another, each in processes of their own), against SQLite and zlib alone.\n"
        "  --runs           runs of the program and the limit side by side, medians shown (3); the\n"
        "                   archive runs at least 15 times each way\n"
        "  --baseline-rows  rows per copy for the row-by-row baselines, 0 for every row (20)\n"
        "  --dir            work folder (default: a temporary folder, removed at the end)\n"
        "  --keep           leave every copy in the work folder (needs --dir)\n"
        "  --archive-runs   runs of the archive each way (default: --runs, at least 15)\n"
        "  --steps          also print every step's time for the program and the limit\n",
        stderr);
    return 2;
}

// Accepts only unsigned decimal digits, at most six, so the value stays below a million and cannot
// overflow an int: "0100" gives 100, while "", "-5" and "1e3" throw before the range check.
int ParseCount(std::string_view text, int min, int max) {
    int value = 0;
    if (text.empty() || text.size() > 6) throw std::invalid_argument("not a number: " + std::string(text));
    for (char c : text) {
        if (c < '0' || c > '9') throw std::invalid_argument("not a number: " + std::string(text));
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max)
        throw std::invalid_argument(fmt::format("{} is outside {} to {}", value, min, max));
    return value;
}

// Flags may come in any order, and a flag that is repeated overwrites its earlier value; any
// unknown flag throws, and RunStageReport then prints the usage.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view prefix) { return arg.substr(prefix.size()); };
        if (arg.starts_with("--scale=")) {
            // Replaces the default scale of 100 instead of adding to it.
            options.scales.clear();
            std::string_view list = value("--scale=");
            while (true) {
                // Splits the list at commas: "100,1000" gives {100, 1000}. An empty item, as in
                // "100," or "100,,1000", reaches ParseCount as "" and throws. Duplicates are kept
                // and measured twice.
                const std::size_t comma = list.find(',');
                options.scales.push_back(ParseCount(list.substr(0, comma), 1, kMaxScale));
                if (comma == std::string_view::npos) break;
                list = list.substr(comma + 1);
            }
        } else if (arg.starts_with("--runs=")) {
            options.runs = ParseCount(value("--runs="), 1, 100);
        } else if (arg.starts_with("--baseline-rows=")) {
            options.baselineRows = ParseCount(value("--baseline-rows="), 0, 1000000);
        } else if (arg.starts_with("--dir=")) {
            options.dir = std::string(value("--dir="));
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg.starts_with("--archive-runs=")) {
            options.archiveRuns = ParseCount(value("--archive-runs="), 1, 100);
        } else if (arg == "--steps") {
            options.steps = true;
        } else {
            throw std::invalid_argument("unknown argument: " + std::string(arg));
        }
    }
    // Without --dir the work folder is temporary, so there would be nothing left to keep.
    if (options.keep && options.dir.empty()) throw std::invalid_argument("--keep needs --dir");
    return options;
}

// ---- what a child reported ---------------------------------------------------------------

// Wall and processor seconds of one measured piece of work.
struct Time {
    double wall = 0;
    double cpu = 0;

    // Adds wall and processor time separately, so Sum can total the steps of one report.
    Time& operator+=(const Time& other) {
        wall += other.wall, cpu += other.cpu;
        return *this;
    }
};

// Reads "<wall> <cpu>", separated by a space, as the child's Stopwatch writes them. A missing or
// unreadable field leaves 0.
Time ParseTime(const std::string& text) {
    std::istringstream in(text);
    Time time;
    in >> time.wall >> time.cpu;
    return time;
}

// The fields of one step line, in the order the child writes them.
struct StepResult {
    int index = 0;
    std::string kind;
    bool ok = false;
    std::uint64_t rows = 0;
    Time time;
    std::string name;
};

using StepPick = bool (*)(const StepResult&);
// Step groups for Sum, Rows and Count. IsOther holds the kinds that none of the first three names,
// such as the shortcuts and callable steps; IsCovered is its complement, the kinds that the limit
// runs too.
bool IsCopy(const StepResult& step) { return step.kind == "table" || step.kind == "option"; }
bool IsSql(const StepResult& step) { return step.kind == "sql"; }
bool IsIcons(const StepResult& step) { return step.kind == "icons"; }
bool IsOther(const StepResult& step) { return !IsCopy(step) && !IsSql(step) && !IsIcons(step); }
bool IsCovered(const StepResult& step) { return !IsOther(step); }
bool IsAny(const StepResult&) { return true; }

// One child's output: the plain key=value pairs, plus the step lines of one key in the order they
// were printed.
struct Report {
    std::map<std::string, std::string> values;
    std::vector<StepResult> steps;

    // Throws if a key is missing, so a child that did not report a figure aborts the scale instead
    // of counting as zero.
    const std::string& Value(const std::string& key) const {
        auto found = values.find(key);
        if (found == values.end()) throw std::runtime_error("the measurement did not report " + key);
        return found->second;
    }
    // std::stod throws when the reported value is not a number.
    double Number(const std::string& key) const { return std::stod(Value(key)); }
    Time TimeOf(const std::string& key) const { return ParseTime(Value(key)); }

    Time Sum(StepPick pick) const {
        Time sum;
        for (const StepResult& step : steps)
            if (pick(step)) sum += step.time;
        return sum;
    }
    std::uint64_t Rows(StepPick pick) const {
        std::uint64_t rows = 0;
        for (const StepResult& step : steps)
            if (pick(step)) rows += step.rows;
        return rows;
    }
    int Count(StepPick pick) const { return static_cast<int>(std::count_if(steps.begin(), steps.end(), pick)); }
    int Failed() const {
        return static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const StepResult& s) { return !s.ok; }));
    }
    // Open, Init and every step: the database stage as the program runs it.
    Time Stage() const {
        // Open and Init come from their own keys, and every step counts, including the ones that
        // failed.
        Time stage = TimeOf("open_s");
        stage += TimeOf("init_s");
        stage += Sum(IsAny);
        return stage;
    }
};

// The report of a child's output; `stepKey` names its step lines ("limit_step" for the
// limit's steps of a paired run).
Report Parse(const std::string& out, const std::string& stepKey = "step") {
    // A line without '=' is skipped. Only the first '=' splits a line, so a value may itself hold
    // '='. A key that is reported twice keeps its last value.
    Report report;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // The step lines of the other key are dropped, so one paired output parsed twice gives the
        // program's report and the limit's. Keys such as open_s go into both reports.
        if (key == "step" || key == "limit_step") {
            if (key != stepKey) continue;
        } else {
            report.values[key] = value;
            continue;
        }
        std::istringstream fields(value);
        StepResult step;
        std::string field;
        // The fields are separated by tabs. std::stoi, std::stoull and std::stod throw on a
        // malformed line. The name is read to the end of the line, so it may hold tabs and blanks.
        std::getline(fields, field, '\t'), step.index = std::stoi(field);
        std::getline(fields, step.kind, '\t');
        std::getline(fields, field, '\t'), step.ok = field == "1";
        std::getline(fields, field, '\t'), step.rows = std::stoull(field);
        std::getline(fields, field, '\t'), step.time.wall = std::stod(field);
        std::getline(fields, field, '\t'), step.time.cpu = std::stod(field);
        std::getline(fields, step.name);
        report.steps.push_back(step);
    }
    return report;
}

// Sorts a copy. With an odd count it takes the middle value, and with an even count the mean of
// the two middle values: {3,1,2} gives 2, and {4,1,3,2} gives (2+3)/2 = 2.5. The callers pass one
// value per run, and there is always at least one run.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median wall time and the median processor time over the reports.
template <typename F>
Time MedianOf(const std::vector<Report>& reports, F f) {
    // The wall and processor medians are taken separately, so the two halves of the result may
    // come from different runs.
    std::vector<double> walls, cpus;
    for (const Report& report : reports) {
        const Time time = f(report);
        walls.push_back(time.wall);
        cpus.push_back(time.cpu);
    }
    return {Median(walls), Median(cpus)};
}

// ---- one scale ---------------------------------------------------------------------------

class ScaleRun {
public:
    // Clears root_ first, so that files left by an earlier run in the same --dir are gone. It then
    // writes the sample into root_/sample, the template that every copy is taken from.
    ScaleRun(const Options& options, const fs::path& root, int scale)
        : options_(options), root_(root), template_(root / "sample") {
        std::printf("writing the sample installation of scale %d ...\n", scale);
        std::fflush(stdout);
        fs::remove_all(root_);
        sample_ = sample::WriteSampleInstallation(template_, scale);
    }

    const sample::SampleInstallation& sample() const { return sample_; }

    // A fresh copy of the sample (or of `from`, a copy made before) under `name`.
    fs::path FreshCopy(const std::string& name, const fs::path& from = {}) {
        // Removes any folder of the same name before copying, so each measurement starts from the
        // template or from `from` exactly.
        const fs::path copy = root_ / name;
        fs::remove_all(copy);
        fs::copy(from.empty() ? template_ : from, copy, fs::copy_options::recursive);
        return copy;
    }

    // A fresh copy of only the 2018 folders of the sample (or of `from`), for the archive.
    fs::path FreshServerCopy(const std::string& name, const fs::path& from = {}) {
        const fs::path copy = root_ / name;
        // The server folder's path relative to the template. Its first component is the top folder
        // that holds it, and only that folder is copied, so the archive measurements see just that
        // data.
        const fs::path server = sample_.serverFolder.lexically_relative(template_);
        const fs::path product = *server.begin();  // the 2018 product folder under the root
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy((from.empty() ? template_ : from) / product, copy / product, fs::copy_options::recursive);
        return copy;
    }

    // Runs one measurement in a child on `copy` and removes the copy unless asked to keep it.
    Report Measure(const std::string& variant, const fs::path& copy, bool keepCopy = false) {
        // The output is already in memory when the copy is removed. keepCopy lets the caller keep
        // a copy for a later measurement even without --keep.
        const std::string out = Run(variant, copy, {});
        if (!options_.keep && !keepCopy) fs::remove_all(copy);
        return Parse(out);
    }

    // The program and the limit side by side in one child (the "paired" variant), each on
    // a fresh copy of its own; the limit takes each step first when `limitFirst`.
    std::pair<Report, Report> MeasurePaired(int run, bool limitFirst) {
        // Each run gets two copies, named after its run number (for example program-2 and
        // limit-2), so the program and the limit never share files.
        const fs::path copy = FreshCopy(fmt::format("program-{}", run));
        const fs::path limitCopy = FreshCopy(fmt::format("limit-{}", run));
        std::vector<std::string> extra{"--limit-from=" + text::PathToUtf8(In(limitCopy, sample_.oldDb)),
                                       "--limit-to=" + text::PathToUtf8(In(limitCopy, sample_.serverFolder))};
        if (limitFirst) extra.emplace_back("--limit-first");
        const std::string out = Run("paired", copy, extra);
        if (!options_.keep) fs::remove_all(copy), fs::remove_all(limitCopy);
        // One output holds both sides' steps. Parsing it once with each step key splits them, and
        // each report also gets the shared keys such as open_s and init_s.
        return {Parse(out, "step"), Parse(out, "limit_step")};
    }

    // The child's output of one measurement on `copy`.
    std::string Run(const std::string& variant, const fs::path& copy, const std::vector<std::string>& extra) {
        // Every path is translated into the copy by In, so the child never touches the template.
        std::vector<std::string> args{"stage-run", "--variant=" + variant,
                                      "--from=" + text::PathToUtf8(In(copy, sample_.oldDb)),
                                      "--to=" + text::PathToUtf8(In(copy, sample_.serverFolder)),
                                      "--baseline-rows=" + std::to_string(options_.baselineRows)};
        args.insert(args.end(), extra.begin(), extra.end());
        // Runs this same executable again, with stage-run as its first argument.
        const ChildOutput child = RunProgram(text::PathToUtf8(platform::ExecutablePath()), args);
        // A nonzero exit, including the -1 of a child that could not start or was killed, throws.
        // That ends this scale and every scale after it, since RunStageReport catches the error
        // outside its loop over scales.
        if (child.exitCode != 0)
            throw std::runtime_error(fmt::format("the {} measurement failed (exit {}) on {}; --dir keeps it",
                                                 variant, child.exitCode, text::PathToUtf8(copy)));
        return child.out;
    }

    // The copy is named "<variant>-<run>", for example baseline-1, and it is removed after the run
    // unless --keep is given.
    Report MeasureFresh(const std::string& variant, int run) {
        return Measure(variant, FreshCopy(fmt::format("{}-{}", variant, run)));
    }

    // Where `path` of the sample lies in `copy`.
    fs::path In(const fs::path& copy, const fs::path& path) const {
        // For example, with template T, the path T/a/b.db maps to copy/a/b.db. The path must lie
        // under the template.
        return copy / path.lexically_relative(template_);
    }

private:
    // Held by reference, so a ScaleRun must not outlive the Options it was given.
    const Options& options_;
    fs::path root_;
    fs::path template_;
    sample::SampleInstallation sample_;
};

// Returns "-" for zero seconds instead of dividing by zero. For example, 5000 rows over 2 s gives
// "2500".
std::string Rate(double rows, double seconds) {
    return seconds > 0 ? fmt::format("{:.0f}", rows / seconds) : "-";
}

// The column widths match those that Line prints below the header.
void Header(const char* title) {
    std::printf("\n%-62s %8s %8s %9s %10s\n", title, "wall s", "cpu s", "rows", "rows/s");
}

// Prints the row and rate columns only when rows are given. The rate uses wall time.
void Line(const std::string& label, const Time& time, std::optional<std::uint64_t> rows = {}) {
    std::printf("  %-60s %8.3f %8.3f", label.c_str(), time.wall, time.cpu);
    if (rows)
        std::printf(" %9llu %10s", static_cast<unsigned long long>(*rows),
                    Rate(static_cast<double>(*rows), time.wall).c_str());
    std::printf("\n");
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// Every step of the program beside the same step done by SQLite alone, where it can be.
void PrintSteps(const std::vector<Report>& program, const std::vector<Report>& limit) {
    std::printf("\nevery step, medians     program wall s    cpu s   limit wall s    cpu s      rows  name\n");
    const std::vector<StepResult>& steps = program.front().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const StepResult& step = steps[i];
        const Time time = MedianOf(program, [i](const Report& r) { return r.steps.at(i).time; });
        std::printf("  %2d %-9s %-4s %14.4f %8.4f", step.index, step.kind.c_str(), step.ok ? "ok" : "FAIL", time.wall,
                    time.cpu);
        auto same = [&](const Report& r) -> const StepResult* {
            for (const StepResult& other : r.steps)
                if (other.index == step.index) return &other;
            return nullptr;
        };
        if (same(limit.front())) {
            const Time limitTime = MedianOf(limit, [&](const Report& r) { return same(r) ? same(r)->time : Time{}; });
            std::printf(" %14.4f %8.4f", limitTime.wall, limitTime.cpu);
        } else {
            std::printf(" %14s %8s", "-", "-");
        }
        std::printf(" %9llu  %s\n", static_cast<unsigned long long>(step.rows), step.name.c_str());
    }
}

struct ArchiveFigures {
    Time backup, deflate;
    double bytes = 0, archiveBytes = 0, deflateBytes = 0;
};

// The archive of the 2018 data folder of `from` (the sample when empty), `runs` times each
// way, every run on a fresh copy of that installation's 2018 folders.
ArchiveFigures MeasureArchive(ScaleRun& run, int runs, const fs::path& from, const std::string& tag) {
    std::vector<Report> backups, deflates;
    for (int i = 1; i <= runs; ++i) {
        backups.push_back(run.Measure("backup", run.FreshServerCopy(fmt::format("backup-{}-{}", tag, i), from)));
        deflates.push_back(run.Measure("deflate", run.FreshServerCopy(fmt::format("deflate-{}-{}", tag, i), from)));
    }
    for (const Report& report : backups)
        if (report.Number("backup_ok") != 1) throw std::runtime_error("a backup failed; run with --dir to look");
    ArchiveFigures figures;
    figures.backup = MedianOf(backups, [](const Report& r) { return r.TimeOf("backup_s"); });
    figures.deflate = MedianOf(deflates, [](const Report& r) { return r.TimeOf("deflate_s"); });
    figures.bytes = backups.front().Number("bytes");
    figures.archiveBytes = backups.front().Number("archive_bytes");
    figures.deflateBytes = deflates.front().Number("deflate_bytes");
    return figures;
}

// MiB/s is the input size over the median wall time: 10 MiB in 0.5 s gives 20.0. The goal is
// checked on wall time only, so 0.65 s against 0.5 s gives 1.30, which is met.
void PrintArchive(const std::string& title, const ArchiveFigures& a, int runs) {
    const double mib = a.bytes / (1024.0 * 1024.0);
    std::printf("\nbackup archive, %s: %.2f MiB in, median of %d runs\n", title.c_str(), mib, runs);
    std::printf("  %-40s %8s %8s %8s %9s\n", "", "wall s", "cpu s", "MiB/s", "out KiB");
    std::printf("  %-40s %8.4f %8.4f %8.1f %9.0f\n", "Backup (minizip, default level)", a.backup.wall, a.backup.cpu,
                mib / a.backup.wall, a.archiveBytes / 1024);
    std::printf("  %-40s %8.4f %8.4f %8.1f %9.0f\n", "zlib deflate alone, default level", a.deflate.wall,
                a.deflate.cpu, mib / a.deflate.wall, a.deflateBytes / 1024);
    const double ratio = a.backup.wall / a.deflate.wall;
    std::printf("  backup/deflate %.2f wall, %.2f cpu (goal at most 1.3: %s)\n", ratio, a.backup.cpu / a.deflate.cpu,
                Verdict(ratio <= 1.3));
}

// Runs every measurement of one scale and prints them; returns the program's peak memory.
long RunScale(const Options& options, const fs::path& root, int scale) {
    ScaleRun run(options, root, scale);
    const sample::SampleInstallation& sample = run.sample();

    // The program alone, once: its peak memory, and the converted copy for the archive.
    std::printf("the program alone ...\n");
    std::fflush(stdout);
    const fs::path converted = run.FreshCopy("program-alone");
    // keepCopy holds the converted installation, so that the second archive measurement can copy
    // from it. It is removed once both archive measurements are done, unless --keep is given.
    const Report alone = run.Measure("program", converted, true);
    // The program and the limit side by side, taking turns at going first.
    std::vector<Report> program, limit;
    for (int i = 1; i <= options.runs; ++i) {
        std::printf("run %d of %d: program and limit side by side ...\n", i, options.runs);
        std::fflush(stdout);
        // Odd runs let the program go first and even runs the limit. Inside the child, the two
        // also take turns from one step to the next.
        auto [p, l] = run.MeasurePaired(i, i % 2 == 0);
        program.push_back(std::move(p));
        limit.push_back(std::move(l));
    }
    std::printf("baselines (%s) ...\n",
                options.baselineRows ? fmt::format("{} rows per copy", options.baselineRows).c_str() : "every row");
    std::fflush(stdout);
    const Report baseline = run.MeasureFresh("baseline", 1);
    const Report unbatched = run.MeasureFresh("unbatched", 1);
    std::printf("backup archives ...\n");
    std::fflush(stdout);
    // For example, --runs=3 gives 15 archive runs and --runs=20 gives 20. An explicit
    // --archive-runs is used as it stands, even below 15.
    const int archiveRuns = options.archiveRuns ? options.archiveRuns : std::max(options.runs, 15);
    const ArchiveFigures shipped = MeasureArchive(run, archiveRuns, {}, "shipped");
    // The first measurement archives the sample as it was written; this one archives the copy the
    // program converted.
    const ArchiveFigures after = MeasureArchive(run, archiveRuns, converted, "converted");
    if (!options.keep) fs::remove_all(converted);

    // The program's figures, each the median over the runs.
    const Time stage = MedianOf(program, [](const Report& r) { return r.Stage(); });
    const Time open = MedianOf(program, [](const Report& r) { return r.TimeOf("open_s"); });
    const Time init = MedianOf(program, [](const Report& r) { return r.TimeOf("init_s"); });
    const Time copies = MedianOf(program, [](const Report& r) { return r.Sum(IsCopy); });
    const Time sql = MedianOf(program, [](const Report& r) { return r.Sum(IsSql); });
    const Time icons = MedianOf(program, [](const Report& r) { return r.Sum(IsIcons); });
    const Time other = MedianOf(program, [](const Report& r) { return r.Sum(IsOther); });
    // Row and step counts are taken from the first run only.
    const Report& p = program.front();
    const Time limitCopies = MedianOf(limit, [](const Report& r) { return r.Sum(IsCopy); });
    const Time limitSql = MedianOf(limit, [](const Report& r) { return r.Sum(IsSql); });
    const Time limitIcons = MedianOf(limit, [](const Report& r) { return r.Sum(IsIcons); });
    const Time limitAll = MedianOf(limit, [](const Report& r) { return r.Sum(IsAny); });
    const Report& l = limit.front();

    // The figure is the child's own peak from the solo run, which holds only the program's work.
    const long peak = static_cast<long>(alone.Number("maxrss_kb"));

    std::printf("\n== scale %d: %d games (%d copied), %d clients, %d user groups, %d icons; median of %d runs\n",
                scale, sample.games, sample.copiedGames, sample.clients, sample.userGroups, sample.icons,
                options.runs);
    Header("database stage");
    Line("program: Open without the backup, Init, 46 steps", stage, p.Rows(IsAny));
    Line("  Open (backup kept out)", open);
    Line("  Init", init);
    Line(fmt::format("  table and option copies ({} steps)", p.Count(IsCopy)), copies, p.Rows(IsCopy));
    Line(fmt::format("  SQL steps ({})", p.Count(IsSql)), sql, p.Rows(IsSql));
    Line("  game icon files (1 step)", icons, p.Rows(IsIcons));
    Line(fmt::format("  other callables and shortcuts ({})", p.Count(IsOther)), other, p.Rows(IsOther));
    // Counts only the first run's failed steps.
    if (p.Failed()) std::printf("  (%d steps failed; the run log of the program-1 copy says why)\n", p.Failed());
    Line("limit: ATTACH + INSERT ... SELECT, one transaction per table", limitCopies, l.Rows(IsCopy));
    Line(fmt::format("  SQL steps, one transaction each ({})", l.Count(IsSql)), limitSql, l.Rows(IsSql));
    Line("  game icon files, plain stdio writes", limitIcons, l.Rows(IsIcons));
    Line("  all of the above", limitAll, l.Rows(IsAny));
    if (l.Failed()) std::printf("  (%d limit copies failed, see above)\n", l.Failed());
    // The suffix appears only when --baseline-rows caps the rows of each copy.
    const std::string cut = options.baselineRows ? fmt::format(", {} rows a copy", options.baselineRows) : "";
    Line("baseline: one statement, one commit per row" + cut, baseline.Sum(IsCopy), baseline.Rows(IsCopy));
    Line("engine, write batching off: copies" + cut, unbatched.Sum(IsCopy), unbatched.Rows(IsCopy));
    Line("engine, write batching off: whole stage" + cut, unbatched.Stage(), unbatched.Rows(IsAny));

    // Rows per second of wall time.
    auto rate = [](std::uint64_t rows, const Time& time) { return static_cast<double>(rows) / time.wall; };
    // Each ratio is the median of the runs' own ratios: the program and the limit of one run
    // ran side by side, so a run's ratio does not depend on how fast the machine was then.
    auto pairedRatio = [&](auto programTime, auto limitTime) {
        std::vector<double> walls, cpus;
        for (std::size_t i = 0; i < program.size(); ++i) {
            const Time p = programTime(program[i]), l = limitTime(limit[i]);
            walls.push_back(p.wall / l.wall);
            cpus.push_back(p.cpu / l.cpu);
        }
        return Time{Median(walls), Median(cpus)};
    };
    const Time copyRatio =
        pairedRatio([](const Report& r) { return r.Sum(IsCopy); }, [](const Report& r) { return r.Sum(IsCopy); });
    // The program's copies, SQL and icons against everything the limit ran, since the limit runs
    // only those kinds.
    const Time coveredRatio =
        pairedRatio([](const Report& r) { return r.Sum(IsCovered); }, [](const Report& r) { return r.Sum(IsAny); });
    // The program's whole stage, including Open, Init and the other steps, against the same limit
    // total, so this ratio has no goal.
    const Time stageRatio =
        pairedRatio([](const Report& r) { return r.Stage(); }, [](const Report& r) { return r.Sum(IsAny); });
    const double baselineRate = rate(baseline.Rows(IsCopy), baseline.Sum(IsCopy));
    // Divides the program's copy rate by the baseline's. For example, 50000 rows/s against 200
    // rows/s gives 250, which meets the goal of at least 50.
    const double baselineRatio = rate(p.Rows(IsCopy), copies) / baselineRate;
    const double unbatchedRatio = rate(p.Rows(IsCopy), copies) / rate(unbatched.Rows(IsCopy), unbatched.Sum(IsCopy));
    // The same comparison over the whole stage, against the engine with write batching off.
    const double stageUnbatchedRatio = rate(p.Rows(IsAny), stage) / rate(unbatched.Rows(IsAny), unbatched.Stage());
    // The processor-time ratio shows the program's own work: where commits are cheap (a
    // fast disk), the wall-time ratio moves towards it. One ratio a line, "N.NNx", so that a
    // script can read them.
    const double copyGoal = scale >= 1000 ? 1.2 : 1.3;
    // Each ratio is printed on a line of its own as "N.NNx", with the goal text after it.
    auto ratioLine = [](const std::string& what, double ratio, const std::string& goal) {
        std::printf("  %-66s %6.2fx%s\n", what.c_str(), ratio, goal.c_str());
    };
    auto atMost = [](double ratio, double goal) {
        return fmt::format("  (goal at most {:.2f}x: {})", goal, Verdict(ratio <= goal));
    };
    std::printf("\nratios (each the median of the runs' own ratios)\n");
    ratioLine("program/limit, table and option copies, wall", copyRatio.wall, atMost(copyRatio.wall, copyGoal));
    ratioLine("program/limit, table and option copies, cpu", copyRatio.cpu, atMost(copyRatio.cpu, copyGoal));
    ratioLine("program/limit, everything the limit covers (copies, SQL, icons), wall", coveredRatio.wall,
              atMost(coveredRatio.wall, 1.3));
    ratioLine("program/limit, everything the limit covers (copies, SQL, icons), cpu", coveredRatio.cpu,
              atMost(coveredRatio.cpu, 1.3));
    ratioLine("program/limit, whole stage against the same limit, wall", stageRatio.wall, "");
    ratioLine("program/limit, whole stage against the same limit, cpu", stageRatio.cpu, "");
    std::printf("  baseline/program, copies, by rows per second         %8.1f           (goal at least 50: %s)\n",
                baselineRatio, Verdict(baselineRatio >= 50));
    // Printed only when the rows were capped. It extrapolates from the baseline's rate: at 250
    // rows/s that is 4.0 ms a row, or 400 s for 100000 copy rows.
    if (options.baselineRows)
        std::printf("    (at that rate, %.1f ms a row, the baseline would take %.0f s for all %llu copy rows)\n",
                    1000 / baselineRate, static_cast<double>(p.Rows(IsCopy)) / baselineRate,
                    static_cast<unsigned long long>(p.Rows(IsCopy)));
    std::printf("  unbatched engine/program, copies, by rows per second %8.1f\n", unbatchedRatio);
    std::printf("  unbatched engine/program, whole stage, rows/s        %8.1f\n", stageUnbatchedRatio);
    // The peak is in KiB, so dividing by 1024 gives MiB.
    std::printf("\npeak resident memory of the program (run alone): %.1f MiB\n", peak / 1024.0);

    PrintArchive("shipped 2018 databases", shipped, archiveRuns);
    PrintArchive("2018 databases after the conversion", after, archiveRuns);

    // The per-step table is printed only with --steps.
    if (options.steps) PrintSteps(program, limit);
    std::printf("\n");
    return peak;
}

}  // namespace

// A command line it cannot parse prints the message and the usage, and exits with 2. A failed
// measurement exits with 1.
int RunStageReport(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ferrovane-bench stage: %s\n", e.what());
        return Usage();
    }

    // A temporary folder is made only when no --dir is given. Each scale works in its own
    // subfolder, scale-N.
    std::optional<testsupport::TempDir> temporary;
    if (options.dir.empty()) temporary.emplace();
    const fs::path work = temporary ? temporary->path() : options.dir;

    int status = 0;
    try {
        std::vector<std::pair<int, long>> peaks;
        for (int scale : options.scales)
            peaks.emplace_back(scale, RunScale(options, work / fmt::format("scale-{}", scale), scale));
        if (peaks.size() > 1) {
            std::printf("peak resident memory of the program by scale:");
            for (const auto& [scale, kb] : peaks) std::printf("  %d: %.1f MiB", scale, kb / 1024.0);
            // Compares the last scale given with the first, in command-line order:
            // --scale=100,10000 with peaks of 200 and 250 MiB gives 1.25, which is met.
            const double ratio = static_cast<double>(peaks.back().second) / peaks.front().second;
            std::printf("\n  peak memory, scale %d against scale %d: %.2fx (goal at most 1.50x: %s)\n",
                        peaks.back().first, peaks.front().first, ratio, Verdict(ratio <= 1.5));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ferrovane-bench stage: %s\n", e.what());
        status = 1;
    } catch (const sqlite::CppSQLite3Exception& e) {
        std::fprintf(stderr, "ferrovane-bench stage: %s\n", e.message());
        status = 1;
    }
    // Only a folder given with --dir is printed.
    if (!temporary) std::printf("work folder: %s\n", text::PathToUtf8(work).c_str());
    return status;
}

}  // namespace bench
