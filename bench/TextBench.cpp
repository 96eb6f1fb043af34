// The ASCII-or-UTF-8 test that a table copy runs on every old text value, over values like
// the old data's: short ASCII names and paths, Chinese in UTF-8, Chinese in code page 936.
// The ns/value column is the time per value.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "text/Encoding.h"

namespace {

enum class Kind { Mix, Ascii, Utf8, Gbk };

constexpr std::size_t kValues = 4096;

const wchar_t* const kWords[] = {L"默认配置", L"游戏", L"网络游戏", L"英雄联盟", L"穿越火线", L"地下城与勇士",
                                 L"魔兽世界", L"客户端", L"服务器", L"桌面", L"浏览器", L"单机",
                                 L"休闲", L"棋牌", L"更新", L"镜像", L"磁盘", L"安全规则"};
const char* const kAscii[] = {"run.exe", "D:\\games\\", "launcher", "192.168.1.", "v2.", "QQ", "cfg", "_x64", " "};

// One value of the given kind (not Mix): ASCII pieces and digits, or one to three Chinese
// words, some with an ASCII path before them or a file name after them.
std::string Value(Kind kind, std::mt19937& random) {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    if (kind == Kind::Ascii) {
        std::string s;
        for (std::size_t n = 1 + pick(3); n > 0; --n) s += kAscii[pick(std::size(kAscii))];
        return s + std::to_string(pick(1000));
    }
    std::wstring wide;
    if (pick(4) == 0) wide += L"D:\\游戏\\";
    for (std::size_t n = 1 + pick(3); n > 0; --n) wide += kWords[pick(std::size(kWords))];
    if (pick(4) == 0) wide += L"\\run.exe";
    return kind == Kind::Utf8 ? text::WideToUtf8(wide) : text::WideToAnsi(wide);
}

std::vector<std::string> Values(Kind kind) {
    std::mt19937 random(20180101);
    std::vector<std::string> values;
    values.reserve(kValues);
    for (std::size_t i = 0; i < kValues; ++i) {
        Kind k = kind;
        if (kind == Kind::Mix) {
            // Mostly ASCII; a quarter Chinese in UTF-8, a sixth in code page 936.
            const auto r = random() % 12;
            k = r < 7 ? Kind::Ascii : r < 10 ? Kind::Utf8 : Kind::Gbk;
        }
        values.push_back(Value(k, random));
    }
    return values;
}

void BM_IsAsciiOrUtf8(benchmark::State& state, Kind kind) {
    const std::vector<std::string> values = Values(kind);
    std::size_t yes = 0;
    for (auto _ : state) {
        for (const std::string& v : values) yes += text::IsAsciiOrUtf8(v);
        benchmark::DoNotOptimize(yes);
    }
    state.counters["ns/value"] = benchmark::Counter(static_cast<double>(values.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_IsAsciiOrUtf8, mix, Kind::Mix);
BENCHMARK_CAPTURE(BM_IsAsciiOrUtf8, ascii, Kind::Ascii);
BENCHMARK_CAPTURE(BM_IsAsciiOrUtf8, utf8, Kind::Utf8);
BENCHMARK_CAPTURE(BM_IsAsciiOrUtf8, gbk, Kind::Gbk);

}  // namespace
