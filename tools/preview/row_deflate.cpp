#include "tools/preview/row_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace tav::preview {
namespace {

constexpr uint8_t filterNone = 0;
constexpr uint8_t filterUp = 2;
constexpr size_t maxMatch = 258;
constexpr size_t minMatch = 3;

uint32_t reversed(uint32_t code, int length) {
    uint32_t out = 0;
    for (int i = 0; i < length; ++i) out |= ((code >> i) & 1u) << (length - 1 - i);
    return out;
}

// Deflate's fixed Huffman codes, bit-reversed for the LSB-first stream.
struct FixedCodes {
    std::array<uint16_t, 288> code{};
    std::array<uint8_t, 288> length{};
    FixedCodes() {
        for (unsigned s = 0; s < 288; ++s) {
            if (s < 144) {
                length[s] = 8, code[s] = static_cast<uint16_t>(reversed(0x30 + s, 8));
            } else if (s < 256) {
                length[s] = 9, code[s] = static_cast<uint16_t>(reversed(0x190 + s - 144, 9));
            } else if (s < 280) {
                length[s] = 7, code[s] = static_cast<uint16_t>(reversed(s - 256, 7));
            } else {
                length[s] = 8, code[s] = static_cast<uint16_t>(reversed(0xC0 + s - 280, 8));
            }
        }
    }
};
const FixedCodes fixedCodes;

// Length symbols 257..285: the least length of each, and its extra bits.
constexpr std::array<uint16_t, 29> lengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Distance codes 0..29 likewise.
constexpr std::array<uint16_t, 30> distanceBase{1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

size_t sameBytes(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

size_t runOf(const uint8_t* a, uint8_t value, size_t limit) {
    size_t n = 0;
    const uint64_t pattern = 0x0101010101010101ull * value;
    while (n + 8 <= limit) {
        uint64_t x;
        std::memcpy(&x, a + n, 8);
        if (x != pattern) return n + static_cast<size_t>(__builtin_ctzll(x ^ pattern) / 8);
        n += 8;
    }
    while (n < limit && a[n] == value) ++n;
    return n;
}

// Sends the codes of a match to put(bits, count): pieces of at most 258,
// none shorter than 3.
// A distance's code and extra bits, ready to put.
struct DistanceCode {
    uint32_t bits;
    int count;
};

DistanceCode distanceCode(size_t distance) {
    int dcode = 29;
    while (distanceBase[static_cast<size_t>(dcode)] > distance) --dcode;
    const int dextra = dcode < 4 ? 0 : dcode / 2 - 1;
    return {reversed(static_cast<uint32_t>(dcode), 5) |
                static_cast<uint32_t>(distance - distanceBase[static_cast<size_t>(dcode)]) << 5,
            5 + dextra};
}

// The code and extra bits of each match length 3..258, ready to put.
struct LengthCodes {
    std::array<uint32_t, maxMatch + 1> bits{};
    std::array<uint8_t, maxMatch + 1> count{};
    LengthCodes() {
        for (size_t length = minMatch; length <= maxMatch; ++length) {
            int lcode = 28;
            while (lengthBase[static_cast<size_t>(lcode)] > length) --lcode;
            const unsigned symbol = 257 + static_cast<unsigned>(lcode);
            const auto extra = static_cast<uint32_t>(length - lengthBase[static_cast<size_t>(lcode)]);
            bits[length] = fixedCodes.code[symbol] | extra << fixedCodes.length[symbol];
            count[length] = static_cast<uint8_t>(fixedCodes.length[symbol] + lengthExtra[static_cast<size_t>(lcode)]);
        }
    }
};
const LengthCodes lengths;

// Sends the codes of a match to put(bits, count): pieces of at most 258,
// none shorter than 3.
template <class Put>
void emitMatch(size_t length, uint32_t distanceBits, int distanceCount, Put&& put) {
    while (length > 0) {
        size_t piece = std::min(length, maxMatch);
        if (length - piece != 0 && length - piece < minMatch) piece = length - minMatch;
        length -= piece;
        put(lengths.bits[piece] | distanceBits << lengths.count[piece], lengths.count[piece] + distanceCount);
    }
}

}  // namespace

RowDeflater::RowDeflater(int width)
    : rowBytes_(static_cast<size_t>(width) + 1), previous_(rowBytes_), current_(rowBytes_) {
    const DistanceCode above = distanceCode(rowBytes_);
    rowAbove_ = {above.bits, above.count};
    out_ += '\x78';  // deflate, 32 KiB window
    out_ += '\x01';  // no preset dictionary; check bits
    put(1, 1);       // the one and last block ...
    put(1, 2);       // ... with the fixed codes
    std::vector<uint8_t> repeat(rowBytes_, 0);
    repeat[0] = filterUp;
    adlerRepeatRow_ = static_cast<uint32_t>(adler32(1, repeat.data(), static_cast<uInt>(rowBytes_)));
    // The codes of a repeated row, in pieces of up to 32 bits: "up" filtered
    // it is its filter byte and zeros.
    auto record = [this](uint32_t bits, int count) {
        if (repeatCodes_.empty() || repeatCodes_.back().count + count > 32) repeatCodes_.push_back({0, 0});
        Code& last = repeatCodes_.back();
        last.bits |= bits << last.count;
        last.count += count;
    };
    record(fixedCodes.code[filterUp], fixedCodes.length[filterUp]);
    if (rowBytes_ - 2 >= minMatch) {
        record(fixedCodes.code[0], fixedCodes.length[0]);
        const DistanceCode one = distanceCode(1);
        emitMatch(rowBytes_ - 2, one.bits, one.count, record);
    } else {
        for (size_t i = 1; i < rowBytes_; ++i) record(fixedCodes.code[0], fixedCodes.length[0]);
    }
}

// Adler-32 of `length` bytes of one value, without looking at them.
void RowDeflater::adlerRun(uint8_t value, size_t length) {
    constexpr uint64_t adlerModulus = 65521;
    uint64_t a = adler_ & 0xFFFF, b = adler_ >> 16;
    const uint64_t n = length % adlerModulus;
    b = (b + n * a + value * (n * (n + 1) / 2 % adlerModulus)) % adlerModulus;
    a = (a + n * value) % adlerModulus;
    adler_ = static_cast<uint32_t>(b << 16 | a);
}

void RowDeflater::literal(unsigned byte) { put(fixedCodes.code[byte], fixedCodes.length[byte]); }

void RowDeflater::flushWord() {
    const char bytes[4] = {static_cast<char>(acc_), static_cast<char>(acc_ >> 8), static_cast<char>(acc_ >> 16),
                           static_cast<char>(acc_ >> 24)};
    out_.append(bytes, 4);
    acc_ >>= 32;
    bits_ -= 32;
}

void RowDeflater::match(size_t length, bool fromRowAbove) {
    static const DistanceCode distanceOne = distanceCode(1);
    const DistanceCode distance = fromRowAbove ? DistanceCode{rowAbove_.bits, rowAbove_.count} : distanceOne;
    emitMatch(length, distance.bits, distance.count, [this](uint32_t bits, int count) { put(bits, count); });
}

void RowDeflater::row(const uint8_t* pixels) {
    if (havePrevious_ && std::memcmp(previous_.data() + 1, pixels, rowBytes_ - 1) == 0) {
        repeat();
    } else {
        newRow(pixels);
    }
    havePrevious_ = true;
}

void RowDeflater::repeatRow(size_t times) {
    for (size_t i = 0; i < times; ++i) repeat();
}

// "Up" filtered, a repeated row is its filter byte and zeros.
void RowDeflater::repeat() {
    for (const Code& code : repeatCodes_) put(code.bits, code.count);
    adler_ = static_cast<uint32_t>(adler32_combine(adler_, adlerRepeatRow_, static_cast<z_off_t>(rowBytes_)));
    previousRepeats_ = true;
}

// Greedy: at each byte the longer of a run of the byte before it and a copy
// of the row above as written, if at least 3 long; otherwise the byte.
void RowDeflater::newRow(const uint8_t* pixels) {
    current_[0] = filterNone;
    std::memcpy(current_.data() + 1, pixels, rowBytes_ - 1);
    if (previousRepeats_) {
        previous_[0] = filterUp;
        std::fill(previous_.begin() + 1, previous_.end(), 0);
    }
    const uint8_t* row = current_.data();
    const uint8_t* above = previous_.data();
    const size_t n = rowBytes_;
    // The checksum of the bytes so far, its sums reduced only as often as
    // they could overflow (every 5552 bytes, as zlib does).
    constexpr uint32_t adlerModulus = 65521;
    constexpr unsigned mostUnreduced = 5552;
    uint32_t a = adler_ & 0xFFFF, b = adler_ >> 16;
    unsigned unreduced = 0;
    auto settle = [&] {
        adler_ = (b % adlerModulus) << 16 | a % adlerModulus;
        unreduced = 0;
    };
    auto resume = [&] { a = adler_ & 0xFFFF, b = adler_ >> 16; };
    auto literalAt = [&](size_t i) {
        literal(row[i]);
        a += row[i];
        b += a;
        if (++unreduced == mostUnreduced) {
            settle();
            resume();
        }
    };
    for (size_t i = 0; i < n;) {
        const uint8_t before = i > 0 ? row[i - 1] : previous_[n - 1];
        const bool haveBefore = i > 0 || havePrevious_;
        // Most bytes of drawn rows start neither run nor copy: three bytes tell.
        const bool mayCopy = havePrevious_ && i + minMatch <= n && row[i] == above[i] && row[i + 1] == above[i + 1] &&
                             row[i + 2] == above[i + 2];
        const bool mayRun =
            haveBefore && i + minMatch <= n && row[i] == before && row[i + 1] == before && row[i + 2] == before;
        if (!mayCopy && !mayRun) {
            literalAt(i++);
            continue;
        }
        const size_t up = mayCopy ? sameBytes(row + i, above + i, n - i) : 0;
        const size_t run = mayRun ? runOf(row + i, before, n - i) : 0;
        // A copy of the row above that is all one grey level is cheaper as
        // the byte and a run of it (fewer bits, no look at them for the checksum).
        if (up > run && run == 0 && runOf(row + i, row[i], up) == up) {
            literalAt(i++);
            continue;
        }
        settle();
        if (up > run) {
            match(up, true);
            adler_ = static_cast<uint32_t>(adler32(adler_, row + i, static_cast<uInt>(up)));
            i += up;
        } else {
            match(run, false);
            adlerRun(before, run);
            i += run;
        }
        resume();
    }
    settle();
    // The row above of the next row, as written; the pixels for comparing.
    previous_.swap(current_);
    previousRepeats_ = false;
}

void RowDeflater::finish() {
    put(fixedCodes.code[256], fixedCodes.length[256]);  // end of block
    for (; bits_ > 0; bits_ -= std::min(bits_, 8)) {
        out_ += static_cast<char>(acc_ & 0xFF);
        acc_ >>= 8;
    }
    for (int shift = 24; shift >= 0; shift -= 8) out_ += static_cast<char>((adler_ >> shift) & 0xFF);
}

}  // namespace tav::preview
