// A small writer of JSON text (RFC 8259), indented two spaces per level.
//
// Strings are taken as UTF-8 and always come out as valid UTF-8: a byte that does not
// belong to a well-formed sequence (an overlong form, a surrogate, a code point above
// U+10FFFF, a cut sequence, code page 936 text) becomes U+FFFD. Quotes, backslashes and
// control characters are escaped. The caller keeps keys and values in order; the writer
// places commas, line breaks and indentation. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app::progress {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The key of the next value inside an object.
    JsonWriter& Key(std::string_view utf8);
    JsonWriter& String(std::string_view utf8);
    JsonWriter& Number(std::int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // The document so far; complete once every object and array is ended.
    const std::string& Text() const { return text_; }

    // `utf8` as a quoted JSON string.
    static std::string Quote(std::string_view utf8);

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);

    std::string text_;
    std::vector<bool> hasMembers_;  // one per open object or array
    bool afterKey_ = false;
};

}  // namespace app::progress
