#pragma once
// The products of a sample set, read from CSV: one product a line, as
// code,description,price in cents. Fields may be double-quoted ("" inside
// quotes is one quote). A first line "code,description,price" is a header.
// Text is UTF-8 and is converted to code page 437.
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

// Every problem found in the list, one message a line ("line N: ...").
class ProductListError : public std::runtime_error {
public:
    explicit ProductListError(std::vector<std::string> problems);
    std::vector<std::string> problems;
};

std::vector<Product> readProductList(std::string_view csvText);

}  // namespace tav::mkdb
