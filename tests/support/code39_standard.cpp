/*
 * Joins a character's bar and space patterns into one string of nine elements.
 */
#include "tests/support/code39_standard.h"

#include <stdexcept>

namespace tav::test {

std::string elementsOf(char character) {
    for (const Code39Character& c : code39Standard) {
        if (c.character != character) continue;
        std::string elements;
        for (int i = 0; i < 5; ++i) {
            elements += c.bars[i];
            // No space follows the fifth bar: '1' gives 100100001.
            if (i < 4) elements += c.spaces[i];
        }
        return elements;
    }
    throw std::invalid_argument(std::string("not a Code 39 character: ") + character);
}

}  // namespace tav::test
