#include "plan/PlanMaps.h"

#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace plan {
namespace {

constexpr std::size_t kFirstSlots = 16;

// Fibonacci hashing: spreads neighbouring ids, the usual case, evenly over the slots.
constexpr std::size_t Spread(std::uint64_t hash, int shift) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift);
}

int ShiftFor(std::size_t slots) { return 64 - std::countr_zero(slots); }

// Whether one more entry would make the slots more than three quarters full, the most
// either map allows: ids are mostly neighbours, which Spread keeps apart, and a name's tag
// settles almost every slot a probe passes.
bool FullForOneMore(std::size_t entries, std::size_t slots) { return (entries + 1) * 4 > slots * 3; }

// A name's hash, eight bytes at a time: names are short, and the library's byte-wise hash
// cost more than the rest of a lookup. Equal names are told apart by their bytes anyway.
std::uint64_t HashName(std::string_view name) {
    std::uint64_t hash = name.size() * 0xC2B2AE3D27D4EB4Full;
    // Up to eight bytes into the hash; a shorter tail as zero-padded eight.
    auto mix = [&hash](const char* bytes, std::size_t count) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, count);
        hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    };
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) mix(name.data() + i, 8);
    if (i < name.size()) mix(name.data() + i, name.size() - i);
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
}

}  // namespace

std::size_t IdMap::SlotOf(std::int64_t key) const { return Spread(static_cast<std::uint64_t>(key), shift_); }

std::int64_t* IdMap::Find(std::int64_t key) {
    if (key == kFree) return freeKeyValue_ ? &*freeKeyValue_ : nullptr;
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.key == key) return &slot.value;
        if (slot.key == kFree) return nullptr;
    }
}

std::pair<std::int64_t*, bool> IdMap::Insert(std::int64_t key, std::int64_t value) {
    if (key == kFree) {
        const bool added = !freeKeyValue_;
        if (added) freeKeyValue_ = value;
        return {&*freeKeyValue_, added};
    }
    if (FullForOneMore(used_, slots_.size())) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.key == key) return {&slot.value, false};
        if (slot.key == kFree) {
            slot = {key, value};
            ++used_;
            return {&slot.value, true};
        }
    }
}

void IdMap::Grow() {
    std::vector<Slot> old(slots_.empty() ? kFirstSlots : slots_.size() * 2, Slot{kFree, 0});
    old.swap(slots_);
    shift_ = ShiftFor(slots_.size());
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.key == kFree) continue;
        std::size_t i = SlotOf(slot.key);
        while (slots_[i].key != kFree) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::size_t NameMap::Probe(std::string_view name, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = Spread(hash, shift_);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.entry) return i;
        if (slot.tag != tag) continue;
        const Entry& entry = entries_[slot.entry - 1];
        if (entry.length == name.size() && std::memcmp(bytes_.data() + entry.offset, name.data(), name.size()) == 0)
            return i;
    }
}

std::int64_t* NameMap::Find(std::string_view name) {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[Probe(name, HashName(name))];
    return slot.entry ? &entries_[slot.entry - 1].value : nullptr;
}

std::pair<std::int64_t*, bool> NameMap::Insert(std::string_view name, std::int64_t value) {
    if (FullForOneMore(entries_.size(), slots_.size())) Grow();
    const std::uint64_t hash = HashName(name);
    Slot& slot = slots_[Probe(name, hash)];
    if (slot.entry) return {&entries_[slot.entry - 1].value, false};
    // Offsets, lengths and entry numbers are 32 bits wide: a plan's names stay far below that.
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max() - 1;
    if (entries_.size() >= kMost || name.size() > kMost - bytes_.size())
        throw std::length_error("too many names for one plan");
    entries_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(name.size()), value});
    bytes_.append(name);
    slot = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(entries_.size())};
    return {&entries_.back().value, true};
}

void NameMap::Grow() {
    slots_.assign(slots_.empty() ? kFirstSlots : slots_.size() * 2, Slot{0, 0});
    shift_ = ShiftFor(slots_.size());
    const std::size_t mask = slots_.size() - 1;
    // The hashes are not kept (they would double an entry's size); growing is rare.
    for (std::size_t n = 0; n < entries_.size(); ++n) {
        const std::uint64_t hash = HashName(std::string_view(bytes_).substr(entries_[n].offset, entries_[n].length));
        std::size_t i = Spread(hash, shift_);
        while (slots_[i].entry) i = (i + 1) & mask;
        slots_[i] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(n + 1)};
    }
}

}  // namespace plan
