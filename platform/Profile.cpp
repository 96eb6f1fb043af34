#include "platform/Profile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include <unistd.h>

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
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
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
    if (!ReadBytes(file, bytes)) return std::nullopt;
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
    if (!ReadBytes(file, bytes)) return names;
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
    if (!ReadBytes(file, bytes)) return entries;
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
    std::string bytes;
    const bool existed = ReadBytes(file, bytes);
    // Keep the file's own encoding and line ends: GBK when it already holds GBK text.
    const bool hasHighBytes =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
    const bool gbk = existed && hasHighBytes && !text::LooksLikeUtf8(bytes);
    auto encode = [gbk](std::wstring_view w) { return gbk ? text::WideToAnsi(w) : text::WideToUtf8(w); };
    const std::string eol = (!existed || bytes.find("\r\n") != std::string::npos) ? "\r\n" : "\n";
    const std::string entry = encode(std::wstring(key) + L"=" + std::wstring(value));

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
        size_t header = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::wstring name;
            if (IsSection(lines[i].text, &name) && text::EqualsIgnoringAsciiCase(name, section)) { header = i; break; }
        }
        size_t after = lastInSection ? *lastInSection : header;
        size_t insertAt = lines[after].end;
        out = bytes.substr(0, insertAt) + eol + entry + bytes.substr(insertAt);
    } else {
        out = bytes;
        if (!out.empty() && out.back() != '\n') out += eol;
        out += encode(L"[" + std::wstring(section) + L"]") + eol + entry + eol;
    }

    std::filesystem::path temp = file;
    temp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        if (!o) return false;
        o.write(out.data(), static_cast<std::streamsize>(out.size()));
        o.flush();
        if (!o) {
            o.close();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace platform
