// The block lists' plan maps, held to the standard containers on the same operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plan/PlanMaps.h"

namespace {

using plan::IdMap;
using plan::NameMap;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Inserts `keys` in order, each with its position as the value, into `map` and into a
// std::map, and holds the two to the same answers: what each insertion added or found, what
// every key finds afterwards, and every entry ForEach visits.
template <typename Map, typename Key>
void InsertLikeStdMap(Map& map, const std::vector<Key>& keys) {
    std::map<Key, std::int64_t> expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto value = static_cast<std::int64_t>(i);
        const auto [stored, added] = map.Insert(keys[i], value);
        const auto [reference, referenceAdded] = expected.emplace(keys[i], value);
        ASSERT_EQ(added, referenceAdded) << keys[i];
        ASSERT_EQ(*stored, reference->second) << keys[i];
    }
    for (const auto& [key, value] : expected) {
        ASSERT_NE(map.Find(key), nullptr) << key;
        EXPECT_EQ(*map.Find(key), value) << key;
    }
    std::map<Key, std::int64_t> contents;
    map.ForEach([&](auto key, std::int64_t value) { EXPECT_TRUE(contents.emplace(Key(key), value).second); });
    EXPECT_EQ(contents, expected);
}

// Neighbouring ids (the usual case), scattered ones, and the extremes, one of which marks a
// free slot inside the map.
TEST(PlanMaps, IdMapKeepsTheFirstValueOfEveryKey) {
    IdMap map;
    std::mt19937_64 random(7);
    std::vector<std::int64_t> keys = {kMin, kMax, 0, -1, kMin + 1};
    for (std::int64_t i = 1; i <= 5000; ++i) keys.push_back(i);
    for (int i = 0; i < 5000; ++i) keys.push_back(static_cast<std::int64_t>(random() % 20000) - 10000);
    InsertLikeStdMap(map, keys);
    for (const std::int64_t absent : {std::int64_t{20000}, std::int64_t{-20000}, kMax - 1}) EXPECT_EQ(map.Find(absent), nullptr);

    IdMap empty;
    EXPECT_EQ(empty.Find(kMin), nullptr);
    EXPECT_EQ(empty.Find(1), nullptr);
}

// Names are bytes: empty, with a NUL inside, code page 936, UTF-8, and many alike.
TEST(PlanMaps, NameMapKeepsTheFirstValueOfEveryName) {
    NameMap map;
    std::vector<std::string> names = {"", std::string("a\0b", 3), std::string("a\0c", 3), "a", "\xC4\xE3\xBA\xC3",
                                      "\xE4\xBD\xA0\xE5\xA5\xBD", "A"};
    for (int i = 0; i < 6000; ++i) names.push_back("p" + std::to_string(i % 4500) + ".exe");
    InsertLikeStdMap(map, names);
    for (const std::string_view absent : {std::string_view("a\0", 2), std::string_view("p4500.exe"), std::string_view("b")})
        EXPECT_EQ(map.Find(absent), nullptr) << absent;
    EXPECT_EQ(NameMap().Find(""), nullptr);
}

}  // namespace
