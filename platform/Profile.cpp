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

// A file as the parser and the writer take it: its 8-bit bytes, or the UTF-16 code units
// after its mark. Line offsets count bytes or units accordingly. Any unit, a lone surrogate
// included, is kept as it is, so that writing a key changes nothing else.
struct Document {
    FileEncoding encoding = FileEncoding::Narrow;
    std::string bytes;       // the whole file as read
    std::u16string units;    // UTF-16: the units after the mark
    std::string oddByte;     // UTF-16: a last byte without its pair, kept at the end
    std::vector<Line> lines;
};

// Lines end at LF, with a CR before it left out of the text.
template <typename Units, typename Decode>
std::vector<Line> SplitLines(const Units& units, size_t pos, Decode decode) {
    using Unit = typename Units::value_type;
    std::vector<Line> lines;
    while (pos < units.size()) {
        size_t nl = units.find(Unit('\n'), pos);
        size_t next = nl == Units::npos ? units.size() : nl + 1;
        size_t end = nl == Units::npos ? units.size() : nl;
        if (end > pos && units[end - 1] == Unit('\r')) --end;
        Line line;
        line.begin = pos;
        line.end = end;
        line.text = Trim(decode(std::basic_string_view<Unit>(units).substr(pos, end - pos)));
        lines.push_back(std::move(line));
        pos = next;
    }
    return lines;
}

// UTF-16 units as wide text; a unit that is no valid UTF-16 reads as U+FFFD.
std::wstring DecodeUtf16(std::u16string_view units) {
    std::wstring wide;
    wide.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            wide.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00)));
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        wide.push_back(static_cast<wchar_t>(u));
    }
    return wide;
}

std::u16string EncodeUtf16(std::wstring_view wide) {
    std::u16string units;
    for (wchar_t c : wide) {
        const auto cp = static_cast<char32_t>(c);
        if (cp < 0x10000) {
            units.push_back(static_cast<char16_t>(cp));
        } else {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

Document Parse(std::string bytes) {
    Document doc;
    doc.bytes = std::move(bytes);
    const std::string& b = doc.bytes;
    if (b.compare(0, 2, "\xFF\xFE") == 0) doc.encoding = FileEncoding::Utf16LE;
    else if (b.compare(0, 2, "\xFE\xFF") == 0) doc.encoding = FileEncoding::Utf16BE;

    if (doc.encoding == FileEncoding::Narrow) {
        const size_t start = b.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        doc.lines = SplitLines(b, start, [](std::string_view line) { return text::ToWide(line); });
        return doc;
    }
    const bool bigEndian = doc.encoding == FileEncoding::Utf16BE;
    for (size_t i = 2; i + 1 < b.size(); i += 2) {
        const auto first = static_cast<unsigned char>(b[i]), second = static_cast<unsigned char>(b[i + 1]);
        doc.units.push_back(static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first)));
    }
    if (b.size() % 2 != 0) doc.oddByte = b.substr(b.size() - 1);
    doc.lines = SplitLines(doc.units, 0, DecodeUtf16);
    return doc;
}

bool ReadDocument(const std::filesystem::path& file, Document& doc) {
    std::string bytes;
    if (!ReadBytes(file, bytes)) return false;
    doc = Parse(std::move(bytes));
    return true;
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
    Document doc;
    if (!ReadDocument(file, doc)) return std::nullopt;
    const std::vector<Line>& lines = doc.lines;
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
    Document doc;
    if (!ReadDocument(file, doc)) return names;
    for (const Line& line : doc.lines) {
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
    Document doc;
    if (!ReadDocument(file, doc)) return entries;
    const std::vector<Line>& lines = doc.lines;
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

namespace {

// The text of `units` with key=value set in `section` (the key's line replaced, or the line
// appended to the section, or the section appended to the file); every other unit kept.
template <typename Units>
Units WithKey(const Units& units, const std::vector<Line>& lines, std::wstring_view section, std::wstring_view key,
              const Units& entry, const Units& header, const Units& eol) {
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

    if (keyLine) return units.substr(0, lines[*keyLine].begin) + entry + units.substr(lines[*keyLine].end);
    if (sectionFound) {
        // Append after the section's last non-blank line (or its header).
        size_t headerLine = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::wstring name;
            if (IsSection(lines[i].text, &name) && text::EqualsIgnoringAsciiCase(name, section)) {
                headerLine = i;
                break;
            }
        }
        const size_t insertAt = lines[lastInSection ? *lastInSection : headerLine].end;
        return units.substr(0, insertAt) + eol + entry + units.substr(insertAt);
    }
    Units out = units;
    if (!out.empty() && out.back() != '\n') out += eol;
    return out + header + eol + entry + eol;
}

}  // namespace

bool WriteProfileString(const std::filesystem::path& file, std::wstring_view section, std::wstring_view key,
                        std::wstring_view value) {
    std::lock_guard lock(writeMutex);
    Document doc;
    const bool existed = ReadDocument(file, doc);
    const std::wstring entryText = std::wstring(key) + L"=" + std::wstring(value);
    const std::wstring headerText = L"[" + std::wstring(section) + L"]";

    std::string out;
    if (doc.encoding == FileEncoding::Narrow) {
        // Keep the file's own encoding and line ends: GBK when it already holds GBK text.
        const std::string& bytes = doc.bytes;
        const bool hasHighBytes = std::any_of(bytes.begin(), bytes.end(),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
        const bool gbk = existed && hasHighBytes && !text::LooksLikeUtf8(bytes);
        auto encode = [gbk](std::wstring_view w) { return gbk ? text::WideToAnsi(w) : text::WideToUtf8(w); };
        const std::string entry = encode(entryText), header = encode(headerText);
        // Text the file's encoding cannot hold would leave an empty line in place of the key.
        if (entry.empty() || header.empty()) return false;
        const std::string eol = (!existed || bytes.find("\r\n") != std::string::npos) ? "\r\n" : "\n";
        out = WithKey(bytes, doc.lines, section, key, entry, header, eol);
    } else {
        // UTF-16 in the byte order of the file's mark, which stays, as does an odd last byte.
        const std::u16string eol = doc.units.find(u"\r\n") != std::u16string::npos || doc.units.empty() ? u"\r\n" : u"\n";
        const std::u16string units =
            WithKey(doc.units, doc.lines, section, key, EncodeUtf16(entryText), EncodeUtf16(headerText), eol);
        const bool bigEndian = doc.encoding == FileEncoding::Utf16BE;
        out = doc.bytes.substr(0, 2);
        out.reserve(2 + units.size() * 2 + 1);
        for (char16_t u : units) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        }
        out += doc.oddByte;
    }
    // Written beside the file and renamed over it, keeping its owner, group and mode, and
    // through a symbolic link to the file it names.
    return ReplaceFileContent(file, out);
}

}  // namespace platform
