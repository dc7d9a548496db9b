#pragma once
// A complete companion file set for a product list: DATABASE.QAR with one
// record per product (record n is the n-th product), PROCODE1.QAR to
// PROCODE3.QAR with the codes in their slots (slot n for record n), and the
// routines SYS11.MCH and SYS12.MCH whose search reads that slot coding.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/companion_routines.h"
#include "tools/mkdb/product_list.h"

namespace tav::mkdb {

struct CompanionFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<CompanionFile> buildCompanionSet(const std::vector<Product>& products, companion::SlotCoding coding);

// The 16 bytes of an index slot holding `code` (an empty code: a free slot).
std::array<uint8_t, 16> slotFor(std::string_view code, companion::SlotCoding coding);

// One 71-byte record of the product file.
std::vector<uint8_t> recordFor(const Product& product);

}  // namespace tav::mkdb
