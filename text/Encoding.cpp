#include "text/Encoding.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/Ascii.h"
#include "text/Cp936Table.h"
#include "text/Utf8.h"

namespace text {
namespace {

// One iconv descriptor per thread, opened on first use, for writing code page 936: opening
// one costs more than converting a typical value. Reading goes through the table.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Appends the conversion of the whole input to `out`; false on any invalid, incomplete
    // or unconvertible input (`out` is then to be discarded).
    bool Append(std::string_view in, std::string& out) {
        if (in.empty()) return true;
        if (!ok()) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Room for the largest output: a GBK byte gives at most one 4-byte character, and a
        // 4-byte character at most two GBK bytes.
        const size_t start = out.size();
        out.resize(start + in.size() * 4 + 16);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* outPtr = out.data() + start;
        size_t outLeft = out.size() - start;
        // A non-reversible conversion counts as a failure: the mapping must be exact.
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) != 0 || inLeft != 0) return false;
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
        out.resize(out.size() - outLeft);
        return true;
    }

private:
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd_;
};

Converter& GbkEncoder() {
    thread_local Converter converter("CP936", "UCS-4LE");
    return converter;
}

bool IsAscii(std::wstring_view wide) {
    for (wchar_t c : wide)
        if (static_cast<uint32_t>(c) >= 0x80) return false;
    return true;
}

void AppendCodePoint(std::string& ucs4, char32_t cp) {
    for (size_t b = 0; b < 4; ++b) ucs4.push_back(static_cast<char>((cp >> (8 * b)) & 0xFF));
}

std::string WideToBytes(std::wstring_view w) {
    std::string s;
    s.reserve(w.size() * 4);
    for (wchar_t c : w) AppendCodePoint(s, static_cast<char32_t>(c));
    return s;
}

// How many continuation bytes a byte of 0x80 or above starts, by the byte less 0x80; 0 for a
// continuation byte, which starts none. The old data's test is lenient and stays so: 0xF8 and
// up start four, but for 0xFC and 0xFD, which start five.
constexpr std::array<std::uint8_t, 128> kContinuations = [] {
    std::array<std::uint8_t, 128> n{};
    for (unsigned b = 0xC0; b <= 0xFF; ++b)
        n[b - 0x80] = b <= 0xDF ? 1 : b <= 0xEF ? 2 : b <= 0xF7 ? 3 : b == 0xFC || b == 0xFD ? 5 : 4;
    return n;
}();

constexpr bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Eight bytes as they lie in memory, whatever the byte order: patterns to hold loads against.
constexpr std::uint64_t InMemory(std::array<unsigned char, 8> bytes) { return std::bit_cast<std::uint64_t>(bytes); }
// Three-byte sequences (most Chinese characters) at the start of eight bytes: lead bytes
// 0xE0-0xEF and continuation bytes 0x80-0xBF, the bytes after them free. One, or two.
constexpr std::uint64_t kThreeByteMask = InMemory({0xF0, 0xC0, 0xC0, 0, 0, 0, 0, 0});
constexpr std::uint64_t kThreeByteBits = InMemory({0xE0, 0x80, 0x80, 0, 0, 0, 0, 0});
constexpr std::uint64_t kThreeByteTwiceMask = InMemory({0xF0, 0xC0, 0xC0, 0xF0, 0xC0, 0xC0, 0, 0});
constexpr std::uint64_t kThreeByteTwiceBits = InMemory({0xE0, 0x80, 0x80, 0xE0, 0x80, 0x80, 0, 0});

// How many bytes the sequence at the start of `bytes` (whose first byte is 0x80 or above)
// takes: one character, or two Chinese ones at once; 0 when it is cut short or broken.
std::size_t SequenceLength(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t left = bytes.size();
    const unsigned char lead = p[0];
    if ((lead & 0xF0) == 0xE0) {
        if (left >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & kThreeByteTwiceMask) == kThreeByteTwiceBits) return 6;
            return (word & kThreeByteMask) == kThreeByteBits ? 3 : 0;
        }
        // Both continuation bytes at once.
        std::uint16_t next;
        return left >= 3 && (std::memcpy(&next, p + 1, 2), (next & 0xC0C0) == 0x8080) ? 3 : 0;
    }
    // Two bytes: here too most code page 936 text, which fails in its first characters.
    if ((lead & 0xE0) == 0xC0) return left >= 2 && IsContinuation(p[1]) ? 2 : 0;
    const std::size_t n = kContinuations[lead - 0x80];
    if (n == 0 || left <= n) return 0;
    for (std::size_t k = 1; k <= n; ++k)
        if (!IsContinuation(p[k])) return 0;
    return n + 1;
}

// True when `bytes`, which starts with a byte of 0x80 or above, is whole sequences, with any
// ASCII between them.
bool CompleteSequences(std::string_view bytes) {
    for (;;) {
        const std::size_t length = SequenceLength(bytes);
        if (length == 0) return false;
        bytes.remove_prefix(length);
        if (bytes.empty()) return true;
        if (static_cast<unsigned char>(bytes.front()) < 0x80) {
            // ASCII between the sequences (a path, a file name): skipped a word at a time.
            bytes.remove_prefix(FirstNonAscii(bytes));
            if (bytes.empty()) return true;
        }
    }
}

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) {
    // ASCII is whole characters: the sequences are judged from the first other byte on.
    const std::size_t first = FirstNonAscii(bytes);
    return first != bytes.size() && CompleteSequences(bytes.substr(first));
}

std::wstring Utf8ToWide(std::string_view utf8) {
    // Strict decoding: overlong forms, surrogates and code points above 0x10FFFF fail.
    std::wstring out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int extra;
        if (b < 0x80) { cp = b; extra = 0; }
        else if (b >= 0xC2 && b <= 0xDF) { cp = b & 0x1F; extra = 1; }
        else if (b >= 0xE0 && b <= 0xEF) { cp = b & 0x0F; extra = 2; }
        else if (b >= 0xF0 && b <= 0xF4) { cp = b & 0x07; extra = 3; }
        else return {};
        if (i + extra >= utf8.size()) return {};
        for (int k = 1; k <= extra; ++k) {
            unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return {};
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return {};
        out.push_back(static_cast<wchar_t>(cp));
        i += 1 + extra;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t wc : wide) {
        const auto cp = static_cast<char32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
        char utf8[4];
        out.append(utf8, PutUtf8(cp, utf8));
    }
    return out;
}

std::wstring AnsiToWide(std::string_view gbk) {
    if (IsAscii(gbk)) return std::wstring(gbk.begin(), gbk.end());
    std::wstring out;
    out.reserve(gbk.size());
    if (!cp936::AppendWide(gbk, out)) return {};
    return out;
}

std::string WideToAnsi(std::wstring_view wide) {
    if (IsAscii(wide)) {
        std::string out(wide.size(), '\0');
        for (size_t i = 0; i < wide.size(); ++i) out[i] = static_cast<char>(wide[i]);
        return out;
    }
    std::string out;
    size_t runStart = 0;
    for (size_t i = 0; i <= wide.size(); ++i) {
        std::string userDefined;
        if (i < wide.size() && !cp936::CodePointToUserDefined(static_cast<char32_t>(wide[i]), userDefined)) continue;
        if (i > runStart) {
            const std::string ucs4 = WideToBytes(wide.substr(runStart, i - runStart));
            if (!GbkEncoder().Append(ucs4, out)) return {};
        }
        out += userDefined;
        runStart = i + 1;
    }
    return out;
}

std::wstring ToWide(std::string_view either) {
    if (IsAscii(either)) return std::wstring(either.begin(), either.end());
    return LooksLikeUtf8(either) ? Utf8ToWide(either) : AnsiToWide(either);
}

bool IsAsciiOrUtf8(std::string_view bytes) {
    // An ASCII start is whole characters, so UTF-8 is judged from the first other byte on.
    const std::size_t first = FirstNonAscii(bytes);
    return first == bytes.size() || CompleteSequences(bytes.substr(first));
}

std::string ToUtf8(std::string_view either) {
    if (IsAsciiOrUtf8(either)) return std::string(either);
    // Straight from code page 936 to UTF-8: no wide string between them.
    std::string out;
    if (!cp936::AppendUtf8(either, out)) return {};
    return out;
}

std::string ToAnsi(std::string_view either) {
    return LooksLikeUtf8(either) ? WideToAnsi(Utf8ToWide(either)) : std::string(either);
}

}  // namespace text
