#pragma once
// The zlib stream (RFC 1950, 1951) of PNG image rows, made so that its cost
// follows the ink: a row equal to the one above costs a dozen codes however
// wide it is, and runs of one grey level a code per 258 pixels.  Each row is
// filtered "none", or "up" when it repeats the row above (PNG filter types 0
// and 2); the codes are deflate's fixed Huffman codes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tav::preview {

class RowDeflater {
public:
    static constexpr int maxWidth = 32766;  // a row and its filter byte within deflate's window

    explicit RowDeflater(int width);

    void row(const uint8_t* pixels);  // `width` grey pixels
    void repeatRow(size_t times);     // the last row again
    void finish();                    // the last block and the checksum

    // The compressed bytes made so far; the caller may take them away.
    std::string& output() { return out_; }

private:
    void literal(unsigned byte);
    void adlerRun(uint8_t value, size_t length);
    // `length` bytes again, from the row above or from the byte before.
    void match(size_t length, bool fromRowAbove);
    void put(uint32_t bits, int count) {
        acc_ |= static_cast<uint64_t>(bits) << bits_;
        bits_ += count;
        if (bits_ >= 32) flushWord();
    }
    void flushWord();
    void repeat();
    void newRow(const uint8_t* pixels);

    size_t rowBytes_;                // width + the filter byte
    std::vector<uint8_t> previous_;  // the previous row as written, filter byte first
    std::vector<uint8_t> current_;
    bool havePrevious_ = false;
    bool previousRepeats_ = false;  // the previous row went out "up" filtered
    uint32_t adler_ = 1;
    uint32_t adlerRepeatRow_ = 1;  // of a row written "up" filtered: 2 and zeros
    struct Code {
        uint32_t bits;
        int count;
    };
    std::vector<Code> repeatCodes_;  // of a row repeated, "up" filtered
    Code rowAbove_{};                // the distance of the row above
    uint64_t acc_ = 0;
    int bits_ = 0;
    std::string out_;
};

}  // namespace tav::preview
