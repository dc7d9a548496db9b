#pragma once
// Trimming of field texts: only the blank (character 32) counts as a space.
#include <string>
#include <string_view>

namespace tav {

inline std::string withoutLeadingSpaces(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

inline std::string withoutTrailingSpaces(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

}  // namespace tav
