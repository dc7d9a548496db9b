#pragma once
// The products of a sample set, read from CSV (tools/csv: strict quoting,
// UTF-8 converted to code page 437): one product a line, as
// code,description,price in cents. A first line "code,description,price" is a
// header.
//
// The work is bounded: reading stops at the 20th problem (the lines after it
// are only counted) and as soon as the list holds more products than a set
// can; a line longer than any product line can be is not looked into.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/csv/csv_list_reader.h"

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
using ProductListError = csv::ListError;

// Takes the list in pieces of any size, as they are read.
class ProductListReader : public csv::ListReader {
public:
    ProductListReader();
    // The products; ProductListError when the list has problems or no products.
    std::vector<Product> finish();

private:
    void takeFields(const std::vector<std::string>& fields) override;

    bool headerSeen_ = false;
    std::vector<Product> products_;
    std::map<std::string, int> seen_;
};

std::vector<Product> readProductList(std::string_view csvText);

}  // namespace tav::mkdb
