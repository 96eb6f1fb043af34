/*
 * Checks the plan's small value converters on their own: the password digest, the rewrite of a
 * boot image list, the option map whose names ignore case, and the typed value holder whose reads
 * must name the stored type. Each test runs a table of inputs against expected outputs, so a new
 * case is one more row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <typeinfo>

#include "plan/Any.h"
#include "plan/BootImageList.h"
#include "plan/DBOptions.h"
#include "plan/PasswordDigest.h"

namespace {

TEST(PasswordDigestTest, IsLowercaseHexMd5OfTheBytes) {
    struct Case {
        std::string password;
        std::string digest;
    } cases[] = {
        {"", ""},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"password", "5f933566e6a228758725650790720349"},
        {" ", "7215ee9c7d9dc229d2921a40e899ec5f"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"\xE5\xAF\x86\xE7\xA0\x81", "a8105204604a0b11e916f3879aae3b0b"},
    };
    // The password doubles as the failure label, so a failing case names its input; an empty
    // password expects an empty string, not a digest of zero bytes.
    for (const auto& c : cases) EXPECT_EQ(plan::PasswordDigest(c.password), c.digest) << c.password;
}

TEST(BootImageListTest, RewritesTheImageList) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"3|5", "3|1;5|1"}, {"3", "3|1"},      {"3||5", "3|1;5|1"}, {"", "0"},
        {"|", "0"},         {"||", "0"},       {"|7|", "7|1"},      {"12|34|56", "12|1;34|1;56|1"},
    };
    // Each non-empty piece between bars becomes 'piece|1' and the pieces are joined by ';', so
    // '|7|' gives '7|1'; input with no non-empty piece, such as '' or '||', gives '0'.
    for (const auto& c : cases) EXPECT_EQ(plan::BootImageList(c.in), c.out) << c.in;
}

TEST(DBOptionsTest, NamesIgnoreCaseAndTheFirstRowWins) {
    plan::DBOptions options;
    EXPECT_TRUE(options.Insert("sSwComName", "1"));
    // A second name that differs only in case is refused with false and keeps the first value,
    // which the size of 1 confirms.
    EXPECT_FALSE(options.Insert("sswcomname", "0"));
    EXPECT_TRUE(options.Has("SSWCOMNAME"));
    EXPECT_EQ(options.GetString("sswcomname", "x"), "1");
    EXPECT_EQ(options.GetString("absent", "x"), "x");
    EXPECT_EQ(options.size(), 1u);
}

TEST(DBOptionsTest, GetIntReadsTheLeadingNumber) {
    struct Case {
        const char* value;  // null: the option is absent
        int expected;
    } cases[] = {
        {nullptr, -7},    {"12", 12},        {"  42abc", 42},     {"abc", 0},          {"", 0},
        {"-3", -3},       {"0x10", 0},       {"16777215", 16777215}, {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    // Stored as 'k' but read as 'K'. Leading spaces are skipped and decimal digits are read up to
    // the first other character, so '0x10' stops at 'x' and gives 0. Values past the int range
    // clamp to INT_MAX or INT_MIN, and an absent name gives the default -7.
    for (const auto& c : cases) {
        plan::DBOptions options;
        if (c.value) options.Insert("k", c.value);
        EXPECT_EQ(options.GetInt("K", -7), c.expected) << (c.value ? c.value : "(absent)");
    }
}

TEST(AnyTest, ReadsOnlyAsTheStoredType) {
    util::Any number(5), fixed("abc"), owned(std::string("xyz")), empty;
    EXPECT_EQ(number.As<int>(), 5);
    EXPECT_STREQ(fixed.As<const char*>(), "abc");
    EXPECT_EQ(owned.As<std::string>(), "xyz");
    EXPECT_TRUE(number.Is<int>());
    EXPECT_FALSE(number.Is<std::string>());
    EXPECT_FALSE(empty.HasValue());

    struct Case {
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {[&] { number.As<std::string>(); }, "can not cast int to std::string"},
        {[&] { fixed.As<int>(); }, "can not cast const char* to int"},
        {[&] { owned.As<const char*>(); }, "can not cast std::string to const char*"},
    };
    // Each read asks for a type other than the stored one, including const char* against
    // std::string, and must throw std::bad_cast whose message names both types.
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const std::bad_cast& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
