#include "platform/Profile.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/FileReplace.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace platform {
namespace {

std::mutex writeMutex;

struct Line {
    size_t begin = 0;    // byte offset of the line in the file
    size_t end = 0;      // byte offset just past its text (before CR/LF)
    std::wstring text;   // decoded and trimmed
};

// Section and key names compare ignoring ASCII letter case, as every name does here.
std::wstring Trim(std::wstring_view s) { return std::wstring(text::Trim(s)); }

bool ReadBytes(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// How the file's text is stored. Windows writes its profile files either in 8-bit text or,
// when the file starts with a UTF-16 byte-order mark, in UTF-16 of that byte order.
enum class FileEncoding { Narrow, Utf16LE, Utf16BE };

FileEncoding EncodingOf(const std::string& bytes) {
    if (bytes.compare(0, 2, "\xFF\xFE") == 0) return FileEncoding::Utf16LE;
    if (bytes.compare(0, 2, "\xFE\xFF") == 0) return FileEncoding::Utf16BE;
    return FileEncoding::Narrow;
}

// UTF-16 text after its byte-order mark as UTF-8, so that one line parser serves every file;
// a unit that is no valid UTF-16 becomes U+FFFD and an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::wstring wide;
    wide.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) -> char32_t {
        const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t next = unit(i + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                wide.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00)));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        wide.push_back(static_cast<wchar_t>(u));
    }
    return text::WideToUtf8(wide);
}

std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian) {
    std::string out;
    out.reserve(utf8.size() * 2);
    auto put = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (wchar_t c : text::Utf8ToWide(utf8)) {
        const auto cp = static_cast<char32_t>(c);
        if (cp < 0x10000) {
            put(cp);
        } else {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// The file's text as the line parser takes it: 8-bit files as they are, UTF-16 files as
// UTF-8 without their byte-order mark.
std::string ParsableText(const std::string& bytes) {
    switch (EncodingOf(bytes)) {
        case FileEncoding::Utf16LE: return Utf16ToUtf8(std::string_view(bytes).substr(2), false);
        case FileEncoding::Utf16BE: return Utf16ToUtf8(std::string_view(bytes).substr(2), true);
        case FileEncoding::Narrow: break;
    }
    return bytes;
}

bool ReadText(const std::filesystem::path& file, std::string& out) {
    if (!ReadBytes(file, out)) return false;
    out = ParsableText(out);
    return true;
}

std::vector<Line> SplitLines(const std::string& bytes) {
    std::vector<Line> lines;
    size_t pos = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        size_t next = nl == std::string::npos ? bytes.size() : nl + 1;
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        if (end > pos && bytes[end - 1] == '\r') --end;
        Line line;
        line.begin = pos;
        line.end = end;
        line.text = Trim(text::ToWide(std::string_view(bytes).substr(pos, end - pos)));
        lines.push_back(std::move(line));
        pos = next;
    }
    return lines;
}

bool IsSection(const std::wstring& t, std::wstring* name) {
    if (t.size() < 2 || t.front() != L'[') return false;
    size_t close = t.find(L']');
    if (close == std::wstring::npos) return false;
    if (name) *name = Trim(std::wstring_view(t).substr(1, close - 1));
    return true;
}

bool SplitKey(const std::wstring& t, std::wstring& key, std::wstring& value) {
    if (t.empty() || t.front() == L';') return false;
    size_t eq = t.find(L'=');
    if (eq == std::wstring::npos) return false;
    key = Trim(std::wstring_view(t).substr(0, eq));
    value = Trim(std::wstring_view(t).substr(eq + 1));
    // One pair of matching quotes, double or single, goes: respointnum='2' reads as 2.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

// Visits the lines of the first section named `section`; returns false when there is none.
template <typename Visit>
bool ForEachInSection(const std::vector<Line>& lines, std::wstring_view section, Visit visit) {
    bool inside = false, found = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring name;
        if (IsSection(lines[i].text, &name)) {
            if (inside) return true;
            inside = !found && text::EqualsIgnoringAsciiCase(name, section);
            found = found || inside;
            continue;
        }
        if (inside && !visit(i)) return true;
    }
    return found;
}

}  // namespace

std::optional<std::wstring> ReadProfileValue(const std::filesystem::path& file, std::wstring_view section,
                                             std::wstring_view key) {
    std::string bytes;
    if (!ReadText(file, bytes)) return std::nullopt;
    std::vector<Line> lines = SplitLines(bytes);
    std::optional<std::wstring> result;
    ForEachInSection(lines, section, [&](size_t i) {
        std::wstring k, v;
        if (SplitKey(lines[i].text, k, v) && text::EqualsIgnoringAsciiCase(k, key)) {
            result = v;
            return false;
        }
        return true;
    });
    return result;
}

std::wstring GetProfileString(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key,
                              std::wstring_view fallback) {
    auto value = ReadProfileValue(file, section, key);
    return value ? *value : std::wstring(fallback);
}

int GetProfileInt(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key, int fallback) {
    auto value = ReadProfileValue(file, section, key);
    if (!value) return fallback;
    const std::wstring& v = *value;
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+')) negative = v[i++] == L'-';
    long long n = 0;
    for (; i < v.size() && v[i] >= L'0' && v[i] <= L'9'; ++i) {
        n = n * 10 + (v[i] - L'0');
        if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;  // saturate instead of overflowing
    }
    return static_cast<int>(negative ? -n : n);
}

std::vector<std::wstring> GetProfileSectionNames(const std::filesystem::path& file) {
    std::vector<std::wstring> names;
    std::string bytes;
    if (!ReadText(file, bytes)) return names;
    for (const Line& line : SplitLines(bytes)) {
        std::wstring name;
        if (!IsSection(line.text, &name)) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || text::EqualsIgnoringAsciiCase(n, name);
        if (!seen) names.push_back(name);
    }
    return names;
}

std::vector<std::pair<std::wstring, std::wstring>> GetProfileSection(const std::filesystem::path& file,
                                                                     std::wstring_view section) {
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    std::string bytes;
    if (!ReadText(file, bytes)) return entries;
    std::vector<Line> lines = SplitLines(bytes);
    ForEachInSection(lines, section, [&](size_t i) {
        std::wstring k, v;
        if (SplitKey(lines[i].text, k, v)) {
            bool seen = false;
            for (const auto& e : entries) seen = seen || text::EqualsIgnoringAsciiCase(e.first, k);
            if (!seen) entries.emplace_back(k, v);
        }
        return true;
    });
    return entries;
}

bool WriteProfileString(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key,
                        std::wstring_view value) {
    std::lock_guard lock(writeMutex);
    std::string original;
    const bool existed = ReadBytes(file, original);
    // Keep the file's own encoding and line ends: UTF-16 in the byte order of its mark, GBK
    // when it already holds GBK text. A UTF-16 file is edited as UTF-8 and turned back.
    const FileEncoding encoding = EncodingOf(original);
    const std::string bytes = ParsableText(original);
    if (encoding != FileEncoding::Narrow) {
        const bool bigEndian = encoding == FileEncoding::Utf16BE;
        // Only a file that survives the round trip unchanged may be rewritten from its text.
        if (original.size() % 2 != 0 || Utf8ToUtf16(bytes, bigEndian) != original.substr(2)) return false;
    }
    const bool hasHighBytes =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
    const bool gbk = existed && encoding == FileEncoding::Narrow && hasHighBytes && !text::LooksLikeUtf8(bytes);
    auto encode = [gbk](std::wstring_view w) { return gbk ? text::WideToAnsi(w) : text::WideToUtf8(w); };
    const std::string eol = (!existed || bytes.find("\r\n") != std::string::npos) ? "\r\n" : "\n";
    const std::string entry = encode(std::wstring(key) + L"=" + std::wstring(value));
    const std::string header = encode(L"[" + std::wstring(section) + L"]");
    // Text the file's encoding cannot hold would leave an empty line in place of the key.
    if (entry.empty() || header.empty()) return false;

    std::vector<Line> lines = SplitLines(bytes);
    std::optional<size_t> keyLine, lastInSection;
    bool sectionFound = ForEachInSection(lines, section, [&](size_t i) {
        std::wstring k, v;
        if (!lines[i].text.empty()) lastInSection = i;
        if (SplitKey(lines[i].text, k, v) && text::EqualsIgnoringAsciiCase(k, key)) {
            keyLine = i;
            return false;
        }
        return true;
    });

    std::string out;
    if (keyLine) {
        out = bytes.substr(0, lines[*keyLine].begin) + entry + bytes.substr(lines[*keyLine].end);
    } else if (sectionFound) {
        // Append after the section's last non-blank line (or its header).
        size_t headerLine = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::wstring name;
            if (IsSection(lines[i].text, &name) && text::EqualsIgnoringAsciiCase(name, section)) { headerLine = i; break; }
        }
        size_t after = lastInSection ? *lastInSection : headerLine;
        size_t insertAt = lines[after].end;
        out = bytes.substr(0, insertAt) + eol + entry + bytes.substr(insertAt);
    } else {
        out = bytes;
        if (!out.empty() && out.back() != '\n') out += eol;
        out += header + eol + entry + eol;
    }

    if (encoding != FileEncoding::Narrow) {
        const bool bigEndian = encoding == FileEncoding::Utf16BE;
        out = original.substr(0, 2) + Utf8ToUtf16(out, bigEndian);
    }
    // Written beside the file and renamed over it, keeping its owner, group and mode, and
    // through a symbolic link to the file it names.
    return ReplaceFileContent(file, out);
}

}  // namespace platform
