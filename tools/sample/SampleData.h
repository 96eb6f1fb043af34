// Internals of the sample generator: the database writers and the shared pools of text.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "tools/sample/SampleInstallation.h"

namespace sample {

// The two fixed group identifiers of the product.
inline constexpr const char* kDefaultGroup = "{2579245B-7E08-46e2-9A66-24D3FBCC2829}";
inline constexpr const char* kSecondGroup = "{0191103D-19D8-4F13-A647-BCD04DF9DE35}";

// A deterministic source of numbers (the engine's sequence is fixed by the standard).
class Rng {
public:
    explicit Rng(std::uint32_t seed) : engine_(seed) {}
    // A number in [0, n).
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    std::string Bytes(std::size_t count);

private:
    std::mt19937 engine_;
};

// Chinese text as code page 936 bytes.
std::string Gbk(std::wstring_view wide);
// Chinese text as UTF-8 bytes.
std::string Utf8(std::wstring_view wide);
// Either encoding, alternating with `i`, since old data holds both in the same columns.
std::string Mixed(std::wstring_view wide, int i);

// A user group identifier in the product's brace form, derived from `i`.
std::string GroupId(int i);
// An IPv4 address of the sample netbar's network, derived from `i`.
std::string ClientIp(int i);
// An IPv4 address as the old database stores it: the four bytes in network order read as
// a little-endian number.
std::int64_t StoredIp(int a, int b, int c, int d);
// Bytes that look like a small icon file.
std::string IconBytes(Rng& rng, int size);

void WriteGame15(SampleInstallation& installation);
void WriteIcon15(SampleInstallation& installation);
void WriteOldSecurity(const SampleInstallation& installation);
void WriteNewDatabases(const SampleInstallation& installation);

}  // namespace sample
