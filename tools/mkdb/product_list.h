#pragma once
// The products of a sample set, read from CSV: one product a line, as
// code,description,price in cents. A field may be double-quoted ("" inside
// quotes is one quote); a quote anywhere else, or text after a closing quote,
// is a problem of its line. A first line "code,description,price" is a
// header. Text is UTF-8 and is converted to code page 437.
//
// The work is bounded: reading stops at the 20th problem (the lines after it
// are only counted) and as soon as the list holds more products than a set
// can; a line longer than any product line can be is not looked into.
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tav::mkdb {

struct Product {
    std::string code;         // 1..16 characters 33..126, no lower-case letters
    std::string description;  // 0..25 bytes of code page 437, no control characters
    std::string priceCents;   // 0..8 digits
    int line = 0;             // where it was read
};

inline constexpr size_t mostProblems = 20;
inline constexpr size_t longestLine = 1024;  // bytes; a product line needs at most about 240
// After the last problem, lines are counted through at most this many more bytes.
inline constexpr size_t longestCount = size_t{64} << 20;

// Every problem found in the list, one message a line ("line N: ..."); outside
// text in them is quoted with its control bytes escaped.
class ProductListError : public std::runtime_error {
public:
    explicit ProductListError(std::vector<std::string> problems);
    std::vector<std::string> problems;
};

// Takes the list in pieces of any size, as they are read.
class ProductListReader {
public:
    void feed(std::string_view bytes);
    // False once nothing more of the list will be looked at.
    bool wantsMore() const { return state_ == State::reading || state_ == State::counting; }
    // The products; ProductListError when the list has problems or no products.
    std::vector<Product> finish();

private:
    enum class State { reading, counting, full, counted };
    void takeLine(std::string_view line, bool tooLong);
    void checkLine(std::string_view line, bool tooLong);
    void report(const std::string& message);

    State state_ = State::reading;
    std::string partial_;  // the line read so far, at most longestLine + 1 bytes
    bool partialTooLong_ = false;
    int lineNumber_ = 0;
    bool headerSeen_ = false;
    size_t linesNotChecked_ = 0, bytesCounted_ = 0;
    bool countingMidLine_ = false;
    std::vector<Product> products_;
    std::vector<std::string> problems_;
    std::map<std::string, int> seen_;
};

std::vector<Product> readProductList(std::string_view csvText);

}  // namespace tav::mkdb
