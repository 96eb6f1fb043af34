// The reason that an exception carries beside its fixed message: the message keeps its form,
// and the reason says what SQLite or the layer found.
#include <gtest/gtest.h>

#include <string>

#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/support/TempDir.h"

namespace {

using sqlite::CppSQLite3DB;
using sqlite::CppSQLite3Exception;

// Returns the exception `f` throws, or a code-0 one carrying "nothing raised", so a case that
// throws nothing fails its comparisons instead of aborting the test.
template <typename F>
CppSQLite3Exception Raised(F f) {
    try {
        f();
    } catch (const CppSQLite3Exception& e) {
        return e;
    }
    return CppSQLite3Exception(0, "nothing raised");
}

TEST(ExceptionReason, NamesWhatTheMessageLeavesOut) {
    testsupport::TempDir dir;
    CppSQLite3DB db;
    db.open((dir / "a.db").string().c_str());
    db.exec("CREATE TABLE t(a);");
    // prepare, query and columnIndex keep SQLite's text out of message() and put it in reason();
    // exec writes it into the message and leaves reason() empty.
    struct Case {
        const char* what;
        CppSQLite3Exception raised;
        const char* message;
        const char* reason;
    } cases[] = {
        {"prepare", Raised([&] { db.prepare("SELECT b FROM t"); }), "SQLITE_ERROR[1]: ", "no such column: b"},
        {"query", Raised([&] { db.query("SELECT * FROM missing"); }), "SQLITE_ERROR[1]: ", "no such table: missing"},
        {"column name", Raised([&] { db.query("SELECT a FROM t").columnIndex("b"); }),
         "CPPSQLITE_ERROR[1000]: Invalid field name requested", "no such column: b"},
        {"exec has it all in the message", Raised([&] { db.exec("SELECT b FROM t"); }),
         "SQLITE_ERROR[1]: no such column: b", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.raised.message(), c.message) << c.what;
        EXPECT_EQ(c.raised.reason(), c.reason) << c.what;
        // Checks that both copy assignment and copy construction carry the reason along.
        CppSQLite3Exception copy(0, "");
        copy = c.raised;
        EXPECT_EQ(CppSQLite3Exception(copy).reason(), c.reason) << c.what;
    }
}

}  // namespace
