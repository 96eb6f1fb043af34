// Hash maps for the block lists' id plan: integer to integer, and name to integer.
//
// A plan holds a few entries per rule, and lists run to thousands of rules. The standard
// unordered maps give every entry a node of its own (and every long name a string of its
// own), which cost more in allocations and hashing than the planning itself. These keep
// their entries in a few flat arrays (open addressing, linear probing) and the names' bytes
// in one buffer.
// Entries are never removed. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plan {

class IdMap {
public:
    // The value stored under `key`, or nullptr.
    std::int64_t* Find(std::int64_t key);
    // Stores `value` under `key` unless the key is there already; the stored value and
    // whether it was added. The address holds until the next insertion.
    std::pair<std::int64_t*, bool> Insert(std::int64_t key, std::int64_t value);

    template <typename F>
    void ForEach(F f) const {
        if (freeKeyValue_) f(kFree, *freeKeyValue_);
        for (const Slot& slot : slots_)
            if (slot.key != kFree) f(slot.key, slot.value);
    }

private:
    struct Slot {
        std::int64_t key;
        std::int64_t value;
    };
    // Marks a free slot; an entry with this key is kept beside the slots.
    static constexpr std::int64_t kFree = std::numeric_limits<std::int64_t>::min();

    std::size_t SlotOf(std::int64_t key) const;
    void Grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    int shift_ = 64;
    std::optional<std::int64_t> freeKeyValue_;
};

class NameMap {
public:
    std::int64_t* Find(std::string_view name);
    std::pair<std::int64_t*, bool> Insert(std::string_view name, std::int64_t value);

    template <typename F>
    void ForEach(F f) const {
        for (const Entry& entry : entries_) f(std::string_view(bytes_).substr(entry.offset, entry.length), entry.value);
    }

private:
    struct Entry {
        std::uint32_t offset;  // of the name's bytes in bytes_
        std::uint32_t length;
        std::int64_t value;
    };
    struct Slot {
        std::uint32_t tag;    // the high half of the name's hash: most misses end here
        std::uint32_t entry;  // an entry's number plus one; 0 is free
    };
    // Where `name` is, or the free slot where it would go.
    std::size_t Probe(std::string_view name, std::uint64_t hash) const;
    void Grow();

    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    std::string bytes_;
    int shift_ = 64;
};

}  // namespace plan
