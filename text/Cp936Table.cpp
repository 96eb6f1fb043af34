#include "text/Cp936Table.h"

#include <iconv.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "text/Utf8.h"

namespace text::cp936 {
namespace {

// Each user-defined area maps its cells row by row (lead byte by lead byte) onto a
// consecutive range of private-use code points.
struct UserDefinedArea {
    unsigned char firstLead, lastLead, firstTrail, lastTrail;
    char32_t firstCodePoint;
    unsigned Cells() const { return lastTrail - firstTrail + 1 - (firstTrail <= 0x7F && 0x7F <= lastTrail); }
};
constexpr UserDefinedArea kUserDefinedAreas[] = {
    {0xAA, 0xAF, 0xA1, 0xFE, 0xE000},  // 94 trail bytes a row
    {0xF8, 0xFE, 0xA1, 0xFE, 0xE234},  // 94
    {0xA1, 0xA7, 0x40, 0xA0, 0xE4C6},  // 96: 0x7F is never a trail byte
};

// Trail bytes of code page 936 run from 0x40 to 0xFE; the table asks glibc about exactly
// those (0x7F among them, which it refuses).
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;

// One lead byte's row: the code point of every trail byte, 0 for an illegal pair.
using Row = std::array<char32_t, 256>;

// What UTF-8 can carry: no surrogate, nothing above U+10FFFF.
bool IsScalarValue(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

char32_t Ucs4At(const char* bytes) {
    char32_t cp = 0;
    for (int b = 0; b < 4; ++b) cp |= static_cast<char32_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
    return cp;
}

// glibc's answer for one byte sequence: its one code point, or 0 when it refuses it, when it
// is not exactly one character, or when the conversion is not reversible.
char32_t AskGlibc(iconv_t cd, const char* bytes, std::size_t size) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* inPtr = const_cast<char*>(bytes);
    std::size_t inLeft = size;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != 0 || inLeft != 0 || sizeof out - outLeft != 4) return 0;
    return Ucs4At(out);
}

// Fills `row` for `lead`: the cells in as few converter calls as glibc allows. A call stops
// at a cell it refuses, which stays 0, and goes on after it; a stretch of cells where a call
// cannot tell which cell gave what (a count that does not match, a conversion that is not
// reversible) is asked cell by cell.
void FillRow(iconv_t cd, unsigned char lead, Row& row) {
    row.fill(0);
    constexpr std::size_t kCells = kLastTrail - kFirstTrail + 1;
    char in[kCells * 2];
    for (std::size_t i = 0; i < kCells; ++i) {
        in[2 * i] = static_cast<char>(lead);
        in[2 * i + 1] = static_cast<char>(kFirstTrail + i);
    }
    char out[kCells * 4];
    std::size_t cell = 0;
    while (cell < kCells) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = in + 2 * cell;
        std::size_t inLeft = 2 * (kCells - cell);
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t consumed = static_cast<std::size_t>(inPtr - (in + 2 * cell));
        const std::size_t produced = sizeof out - outLeft;
        if (consumed % 2 != 0 || produced != consumed * 2 || (result != 0 && result != static_cast<std::size_t>(-1))) {
            for (; cell < kCells; ++cell) row[kFirstTrail + cell] = AskGlibc(cd, in + 2 * cell, 2);
            break;
        }
        for (std::size_t i = 0; i < consumed / 2; ++i) row[kFirstTrail + cell + i] = Ucs4At(out + 4 * i);
        cell += consumed / 2;
        if (result == static_cast<std::size_t>(-1)) ++cell;  // refused: it stays 0
    }
    for (char32_t& cp : row)
        if (!IsScalarValue(cp)) cp = 0;
    for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail)
        if (const char32_t cp = UserDefinedToCodePoint(lead, static_cast<unsigned char>(trail))) row[trail] = cp;
}

class Table {
public:
    // Never destroyed: rows are handed out without a lock, so they must outlive every
    // thread that may still decode at exit.
    static Table& Get() {
        static Table* table = new Table;
        return *table;
    }

    const Row& RowOf(unsigned char lead) {
        const Row* row = rows_[lead].load(std::memory_order_acquire);
        if (row) return *row;
        const std::lock_guard<std::mutex> lock(mutex_);
        row = rows_[lead].load(std::memory_order_relaxed);
        if (!row) {
            auto filled = std::make_unique<Row>();
            if (cd_ != reinterpret_cast<iconv_t>(-1))
                FillRow(cd_, lead, *filled);
            else
                filled->fill(0);
            row = filled.release();
            rows_[lead].store(row, std::memory_order_release);
        }
        return *row;
    }

    // The code point of a byte of 0x80 or above that stands alone; 0 for a lead byte or an
    // illegal byte.
    char32_t Single(unsigned char b) const { return singles_[b - 0x80]; }

private:
    Table() : cd_(iconv_open("UCS-4LE", "CP936")) {
        singles_.fill(0);
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return;
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            const char32_t cp = AskGlibc(cd_, &byte, 1);
            singles_[b - 0x80] = IsScalarValue(cp) ? cp : 0;
        }
    }
    iconv_t cd_;
    std::mutex mutex_;
    std::array<char32_t, 128> singles_{};
    std::array<std::atomic<const Row*>, 256> rows_{};
};

// Calls `sink(codePoint)` for every character of `gbk`, in order; false at the first byte
// sequence that is not code page 936.
template <typename Sink>
bool DecodeAll(std::string_view gbk, Sink&& sink) {
    Table& table = Table::Get();
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            sink(static_cast<char32_t>(b));
            ++i;
        } else if (const char32_t single = table.Single(b)) {
            sink(single);
            ++i;
        } else {
            if (i + 1 == size) return false;
            const char32_t cp = table.RowOf(b)[bytes[i + 1]];
            if (cp == 0) return false;
            sink(cp);
            i += 2;
        }
    }
    return true;
}

}  // namespace

bool AppendUtf8(std::string_view gbk, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + MaxUtf8Bytes(gbk.size()));
    const auto written = DecodeUtf8(gbk, out.data() + start);
    out.resize(start + written.value_or(0));
    return written.has_value();
}

std::optional<std::size_t> DecodeUtf8(std::string_view gbk, char* out) {
    std::size_t written = 0;
    if (!DecodeAll(gbk, [&](char32_t cp) { written += PutUtf8(cp, out + written); })) return std::nullopt;
    return written;
}

bool AppendWide(std::string_view gbk, std::wstring& out) {
    return DecodeAll(gbk, [&out](char32_t cp) { out.push_back(static_cast<wchar_t>(cp)); });
}

char32_t UserDefinedToCodePoint(unsigned char lead, unsigned char trail) {
    for (const UserDefinedArea& area : kUserDefinedAreas) {
        if (lead < area.firstLead || lead > area.lastLead || trail < area.firstTrail || trail > area.lastTrail ||
            trail == 0x7F)
            continue;
        unsigned cell = trail - area.firstTrail - (trail > 0x7F && area.firstTrail < 0x7F);
        return area.firstCodePoint + (lead - area.firstLead) * area.Cells() + cell;
    }
    return 0;
}

bool CodePointToUserDefined(char32_t cp, std::string& out) {
    for (const UserDefinedArea& area : kUserDefinedAreas) {
        const unsigned cells = area.Cells();
        const unsigned count = (area.lastLead - area.firstLead + 1) * cells;
        if (cp < area.firstCodePoint || cp >= area.firstCodePoint + count) continue;
        const unsigned offset = cp - area.firstCodePoint;
        unsigned trail = area.firstTrail + offset % cells;
        if (area.firstTrail < 0x7F && trail >= 0x7F) ++trail;
        out.push_back(static_cast<char>(area.firstLead + offset / cells));
        out.push_back(static_cast<char>(trail));
        return true;
    }
    return false;
}

}  // namespace text::cp936
