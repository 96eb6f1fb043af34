/*
 * Builds sample values from an index i, so every run yields the same rows: text in UTF-8 or the
 * ANSI encoding, brace-wrapped id strings, LAN addresses, packed addresses and icon bytes that
 * follow a fixed header.
 */
#include <fmt/format.h>

#include "text/Encoding.h"
#include "tools/sample/SampleData.h"

namespace sample {

std::string Rng::Bytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(engine_() & 0xFF);
    return bytes;
}

std::string Gbk(std::wstring_view wide) { return text::WideToAnsi(wide); }
std::string Utf8(std::wstring_view wide) { return text::WideToUtf8(wide); }
// Even i gives UTF-8 and odd i the ANSI encoding, so consecutive rows alternate.
std::string Mixed(std::wstring_view wide, int i) { return i % 2 == 0 ? Utf8(wide) : Gbk(wide); }

std::string GroupId(int i) {
    return fmt::format("{{{:08X}-{:04X}-4{:03X}-A{:03X}-{:012X}}}", 0x5A3C0000u + static_cast<unsigned>(i),
                       (i * 7919) & 0xFFFF, (i * 31) & 0xFFF, (i * 17) & 0xFFF,
                       0x1F2E3D4C5B6Aull + static_cast<unsigned long long>(i) * 977);
}

std::string ClientIp(int i) { return fmt::format("192.168.{}.{}", 1 + i / 250, 10 + i % 240); }

std::int64_t StoredIp(int a, int b, int c, int d) {
    return static_cast<std::int64_t>(a) | (static_cast<std::int64_t>(b) << 8) | (static_cast<std::int64_t>(c) << 16) |
           (static_cast<std::int64_t>(d) << 24);
}

std::string IconBytes(Rng& rng, int size) {
    // ICONDIR with one 32x32 entry, then noise for the image data.
    std::string bytes("\x00\x00\x01\x00\x01\x00\x20\x20\x00\x00\x01\x00\x20\x00", 14);
    // Sizes of 14 or less give just the 14-byte header; 100 gives 86 random bytes after it.
    bytes += rng.Bytes(static_cast<std::size_t>(size > 14 ? size - 14 : 0));
    return bytes;
}

}  // namespace sample
