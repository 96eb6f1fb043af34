/*
 * Builds indented JSON text one token at a time and quotes strings byte by byte. Quote validates
 * each UTF-8 sequence with SequenceLength, copies well-formed multibyte sequences whole, escapes
 * ASCII where JSON requires it, and replaces a bad byte with U+FFFD. The writer keeps a stack with
 * one has-members flag per open object or array, plus a flag for a pending key. BeforeValue reads
 * this state to place commas, line breaks and two-space indentation, and Open and Close push and
 * pop the stack.
 */
#include "app/progress/JsonWriter.h"

#include <fmt/format.h>

namespace app::progress {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 (RFC 3629, table 3-7
// of the Unicode standard: no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t SequenceLength(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // trail checks the bound first, so a sequence cut off by the end of the string gives 0 rather
    // than reading past it.
    const auto trail = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms; for
    // example, C0 AF gives 0.
    if (lead >= 0xC2 && lead <= 0xDF) return trail(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!trail(1) || !trail(2)) return 0;
        // For example, E0 80 80 would encode a code point below U+0800.
        if (lead == 0xE0 && b(1) < 0xA0) return 0;   // overlong
        // For example, ED A0 80 would be U+D800, a surrogate.
        if (lead == 0xED && b(1) >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!trail(1) || !trail(2) || !trail(3)) return 0;
        if (lead == 0xF0 && b(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && b(1) >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    // Trail bytes 0x80–0xBF used as leads, and leads 0xF5–0xFF, end up here.
    return 0;
}

}  // namespace

std::string JsonWriter::Quote(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = SequenceLength(utf8.substr(i));
        // Only one byte is replaced, and the next byte is tried as a new lead. A cut "\xE4\xB8"
        // gives two U+FFFD: E4 fails on its missing third byte, and B8 is not a lead.
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Every byte of a multibyte sequence is at least 0x80, so none needs escaping.
        if (length > 1) {
            out.append(utf8, i, length);
            i += length;
            continue;
        }
        const char c = utf8[i++];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                else
                    out += c;
        }
    }
    out += '"';
    return out;
}

// A value that follows a key stays on the key's line. Otherwise, inside a container it gets a
// comma if a member came before, then a line break and two spaces per open level. At top level it
// gets nothing. For example, BeginObject, Key("a"), Number(1), Key("b") gives "{\n  \"a\": 1,\n
// \"b\": ".
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (hasMembers_.empty()) return;
    if (hasMembers_.back()) text_ += ',';
    hasMembers_.back() = true;
    text_ += '\n';
    text_.append(hasMembers_.size() * 2, ' ');
}

void JsonWriter::Open(char bracket) {
    // The separator is placed before the push, so the bracket is laid out as a member of the
    // enclosing container.
    BeforeValue();
    text_ += bracket;
    hasMembers_.push_back(false);
}

// An empty container closes on the same line, as "{}". A non-empty one puts its bracket on a new
// line at the parent's depth. Closing the outermost container adds a final line break.
void JsonWriter::Close(char bracket) {
    const bool members = !hasMembers_.empty() && hasMembers_.back();
    if (!hasMembers_.empty()) hasMembers_.pop_back();
    if (members) {
        text_ += '\n';
        text_.append(hasMembers_.size() * 2, ' ');
    }
    text_ += bracket;
    if (hasMembers_.empty()) text_ += '\n';
}

JsonWriter& JsonWriter::BeginObject() { return Open('{'), *this; }
JsonWriter& JsonWriter::EndObject() { return Close('}'), *this; }
JsonWriter& JsonWriter::BeginArray() { return Open('['), *this; }
JsonWriter& JsonWriter::EndArray() { return Close(']'), *this; }

// afterKey_ is cleared by the next BeforeValue, which is how the following value skips the
// separator.
JsonWriter& JsonWriter::Key(std::string_view utf8) {
    BeforeValue();
    text_ += Quote(utf8);
    text_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
    BeforeValue();
    text_ += Quote(utf8);
    return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
    return *this;
}

}  // namespace app::progress
