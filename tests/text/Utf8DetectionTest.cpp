// LooksLikeUtf8 and IsAsciiOrUtf8 skip ASCII a word at a time and check sequences several
// bytes at once; stored data was sorted by the plain byte loop below, so they must answer as
// it does for every input: short strings over the bytes that matter, each kind of sequence
// at every place in ASCII around it, and random mixes of ASCII, UTF-8 and GBK.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/Encoding.h"

namespace {

// The byte loop the two tests were first written as.
bool ByteLoopLooksLikeUtf8(std::string_view bytes) {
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

// The loop passes over leading ASCII, so judging from the first other byte is the same.
bool ByteLoopIsAsciiOrUtf8(std::string_view bytes) {
    for (unsigned char b : bytes)
        if (b & 0x80) return ByteLoopLooksLikeUtf8(bytes);
    return true;
}

// The bytes are read from a buffer of their exact size, so that the sanitizer build reports
// any read past the end.
testing::AssertionResult AnswersAsTheByteLoop(const std::string& value) {
    const std::vector<char> exact(value.begin(), value.end());
    const std::string_view bytes(exact.data(), exact.size());
    const bool looks = text::LooksLikeUtf8(bytes);
    const bool either = text::IsAsciiOrUtf8(bytes);
    if (looks == ByteLoopLooksLikeUtf8(bytes) && either == ByteLoopIsAsciiOrUtf8(bytes))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(value) << ": LooksLikeUtf8 " << looks
                                       << ", IsAsciiOrUtf8 " << either;
}

TEST(Utf8Detection, AnswersAsTheByteLoopForEveryInput) {
    // ASCII, continuation bytes, and the first and last lead byte of each sequence length.
    const unsigned char alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                      0xEF, 0xF0, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    std::vector<std::string> strings{""};
    for (std::size_t length = 1, from = 0; length <= 3; ++length) {
        const std::size_t to = strings.size();
        for (std::size_t i = from; i < to; ++i)
            for (unsigned char b : alphabet) strings.push_back(strings[i] + static_cast<char>(b));
        from = to;
    }
    for (const std::string& s : strings) ASSERT_TRUE(AnswersAsTheByteLoop(s));

    // Each sequence, whole, cut short or broken, at every place in ASCII of up to three words,
    // alone and after a Chinese character (ASCII after a sequence is skipped differently).
    const std::string sequences[] = {
        "\xC2\x80", "\xDF\xBF", "\xE4\xB8\xAD", "\xEF\xBF\xBF", "\xE9\xBB\x98\xE8\xAE\xA4",
        "\xF0\x9F\x98\x80", "\xF8\x80\x80\x80\x80", "\xFB\xBF\xBF\xBF\xBF", "\xFC\x80\x80\x80\x80\x80",
        "\xFF\x80\x80\x80\x80", "\x80", "\xBF", "\xC2", "\xE4\xB8", "\xE4", "\xE4\x41\xAD", "\xE4\xB8\x41",
        "\xE4\xC0\x80", "\xF0\x9F\x98", "\xFC\x80\x80\x80\x80", "\xFD\x80\x80\x80\x80\x41",
        "\xC4\xAC\xC8\xCF", "\xD6\xD0\xCE\xC4"};
    for (const std::string prefix : {"", "\xE4\xB8\xAD"})
        for (std::size_t padding = 0; padding <= 24; ++padding)
            for (std::size_t at = 0; at <= padding; ++at)
                for (const std::string& sequence : sequences) {
                    const std::string ascii(padding, 'a');
                    ASSERT_TRUE(AnswersAsTheByteLoop(prefix + ascii.substr(0, at) + sequence + ascii.substr(at)));
                }

    // Random values of up to 40 bytes: UTF-8 (mostly Chinese) with ASCII, GBK with ASCII, or
    // both with any byte thrown in.
    std::mt19937 random(936);
    auto below = [&](unsigned n) { return static_cast<unsigned char>(random() % n); };
    auto continuation = [&] { return static_cast<char>(0x80 + below(0x40)); };
    for (int i = 0; i < 300000; ++i) {
        const unsigned kinds = below(3);
        std::string s;
        for (std::size_t size = below(41); s.size() < size;) {
            const unsigned piece = kinds == 0 ? below(4) : kinds == 1 ? (below(2) ? 0 : 4) : below(6);
            switch (piece) {
                case 0:
                    s += static_cast<char>(below(0x80));
                    break;
                case 1: case 2:  // a character from U+4E00 to U+9FFF
                    s += static_cast<char>(0xE4 + below(6));
                    s += continuation();
                    s += continuation();
                    break;
                case 3:  // two or four bytes
                    if (below(2)) {
                        s += static_cast<char>(0xC2 + below(0x1E));
                    } else {
                        s += static_cast<char>(0xF0 + below(5));
                        s += continuation();
                        s += continuation();
                    }
                    s += continuation();
                    break;
                case 4:  // a GBK pair: lead 0x81-0xFE, trail 0x40-0xFE
                    s += static_cast<char>(0x81 + below(0x7E));
                    s += static_cast<char>(0x40 + below(0xBF));
                    break;
                default:
                    s += static_cast<char>(below(0x100));
            }
        }
        ASSERT_TRUE(AnswersAsTheByteLoop(s));
    }
}

}  // namespace
