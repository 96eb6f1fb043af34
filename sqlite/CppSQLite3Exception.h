// The one exception type of the SQLite access layer.
//
// Not derived from std::exception on purpose: the places that drive a step catch it
// separately and log its message. The message always has the form "%s[%d]: %s" built
// from codeName(code), the code and a detail text.
#pragma once

#include <string>

namespace sqlite {

// Code used for errors that the layer detects itself.
constexpr int CPPSQLITE_ERROR = 1000;

// Name of a SQLite primary result code; "UNKNOWN_ERROR" for anything not in the table.
const char* codeName(int code);

class CppSQLite3Exception {
public:
    CppSQLite3Exception(int code, const char* detail);
    // `reason`: SQLite's own words where the message's detail is left empty (a failed
    // prepare), so that a log can still say what went wrong; the message is unchanged.
    CppSQLite3Exception(int code, const char* detail, std::string reason);
    CppSQLite3Exception(const CppSQLite3Exception& other);
    CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
    virtual ~CppSQLite3Exception();

    int code() const { return code_; }
    const char* message() const { return message_ ? message_ : ""; }
    // Empty unless the thrower had words that the message leaves out.
    const std::string& reason() const { return reason_; }

private:
    int code_;
    char* message_;  // owned; allocated with sqlite3_mprintf, released with sqlite3_free
    std::string reason_;
};

}  // namespace sqlite
