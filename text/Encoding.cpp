#include "text/Encoding.h"

#include <iconv.h>

#include <cstdint>

namespace text {
namespace {

// Runs one whole-string conversion through iconv; any invalid, incomplete or
// unconvertible input makes the result empty.
std::string IconvAll(const char* to, const char* from, const char* in, size_t inBytes) {
    if (inBytes == 0) return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Room for the largest output: a GBK byte gives at most one 4-byte character, and a
    // 4-byte character at most two GBK bytes.
    std::string out(inBytes * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = inBytes;
    char* outPtr = out.data();
    size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r == static_cast<size_t>(-1)) {
            ok = false;
            break;
        }
        // A non-reversible conversion counts as a failure: the mapping must be exact.
        if (r > 0) { ok = false; break; }
    }
    if (ok && iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) ok = false;
    iconv_close(cd);
    if (!ok) return {};
    out.resize(out.size() - outLeft);
    return out;
}

std::wstring BytesToWide(const std::string& ucs4) {
    std::wstring w(ucs4.size() / sizeof(wchar_t), L'\0');
    for (size_t i = 0; i < w.size(); ++i) {
        uint32_t cp = 0;
        for (size_t b = 0; b < 4; ++b) cp |= static_cast<uint32_t>(static_cast<unsigned char>(ucs4[i * 4 + b])) << (8 * b);
        w[i] = static_cast<wchar_t>(cp);
    }
    return w;
}

std::string WideToBytes(std::wstring_view w) {
    std::string s(w.size() * 4, '\0');
    for (size_t i = 0; i < w.size(); ++i) {
        uint32_t cp = static_cast<uint32_t>(w[i]);
        for (size_t b = 0; b < 4; ++b) s[i * 4 + b] = static_cast<char>((cp >> (8 * b)) & 0xFF);
    }
    return s;
}

}  // namespace

bool LooksLikeUtf8(std::string_view bytes) {
    if (bytes.empty()) return false;
    int expected = 0;
    bool allAscii = true;
    for (unsigned char b : bytes) {
        if (expected > 0) {
            if (b < 0x80 || b > 0xBF) return false;
            --expected;
        } else if (b & 0x80) {
            if (b <= 0xBF) return false;
            if (b <= 0xDF) expected = 1;
            else if (b <= 0xEF) expected = 2;
            else if (b <= 0xF7) expected = 3;
            else if (b == 0xFC || b == 0xFD) expected = 5;
            else expected = 4;
        }
        if (b & 0x80) allAscii = false;
    }
    return expected == 0 && !allAscii;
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
        uint32_t cp = static_cast<uint32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::wstring AnsiToWide(std::string_view gbk) {
    return BytesToWide(IconvAll("UCS-4LE", "CP936", gbk.data(), gbk.size()));
}

std::string WideToAnsi(std::wstring_view wide) {
    std::string ucs4 = WideToBytes(wide);
    return IconvAll("CP936", "UCS-4LE", ucs4.data(), ucs4.size());
}

std::wstring ToWide(std::string_view either) {
    return LooksLikeUtf8(either) ? Utf8ToWide(either) : AnsiToWide(either);
}

std::string ToUtf8(std::string_view either) {
    return LooksLikeUtf8(either) ? std::string(either) : WideToUtf8(AnsiToWide(either));
}

std::string ToAnsi(std::string_view either) {
    return LooksLikeUtf8(either) ? WideToAnsi(Utf8ToWide(either)) : std::string(either);
}

}  // namespace text
