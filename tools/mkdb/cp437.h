#pragma once
#include <cstdint>
#include <optional>

namespace tav::mkdb {

// The code page 437 byte for a Unicode character, where it has one. Codes 32
// to 126 stand for themselves; control characters have none.
std::optional<uint8_t> cp437ForUnicode(uint32_t codePoint);

}  // namespace tav::mkdb
