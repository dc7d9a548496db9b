/*
 * Reads bar codes back in two ways. decodeRow splits one row of dots into runs, sorts them into
 * wide and narrow, looks each group of nine up in the Code 39 table and strips the asterisks that
 * frame the text. The zbar functions hand a whole grey image to the ZBar library instead, which
 * gives a reading independent of that table.
 */
#include "tests/support/page_decode.h"

#include <zbar.h>

#include <algorithm>

#include "tests/support/code39_standard.h"

namespace tav::test {

namespace {

constexpr int elementsPerCharacter = 9;

char characterOf(const std::string& elements) {
    for (const Code39Character& c : code39Standard)
        if (elementsOf(c.character) == elements) return c.character;
    return 0;
}

}  // namespace

std::vector<Run> runsOf(const DotRow& row) {
    std::vector<Run> runs;
    for (bool dot : row) {
        if (runs.empty() || runs.back().black != dot) runs.push_back({dot, 0});
        ++runs.back().length;
    }
    return runs;
}

std::vector<DecodedSymbol> decodeRow(const DotRow& row) {
    const std::vector<Run> runs = runsOf(row);
    std::vector<DecodedSymbol> found;
    // The bar runs between the first and the last black run.
    size_t first = 0;
    while (first < runs.size() && !runs[first].black) ++first;
    size_t last = runs.size();
    while (last > first && !runs[last - 1].black) --last;
    if (first >= last) return found;
    std::vector<int> widths;
    for (size_t i = first; i < last; ++i) widths.push_back(runs[i].length);
    // The return above leaves at least one run, so both iterators can be dereferenced.
    const auto [least, most] = std::minmax_element(widths.begin(), widths.end());
    // Twice the midpoint, to avoid halving: widths 1 to 4 give 5, so 2 counts as narrow (4) and 3
    // as wide (6).
    const int middle = *least + *most;
    // Characters of nine elements, each followed by a one-element gap.
    if ((widths.size() + 1) % (elementsPerCharacter + 1) != 0) return found;
    DecodedSymbol symbol;
    symbol.widths = widths;
    symbol.leftQuiet = first > 0 ? runs[first - 1].length : 0;
    symbol.rightQuiet = last < runs.size() ? runs[last].length : 0;
    std::string characters;
    // Three characters make 29 runs and start at 0, 10 and 20; the gaps between them are stepped
    // over unread.
    for (size_t c = 0; c < widths.size(); c += elementsPerCharacter + 1) {
        std::string elements;
        for (size_t e = c; e < c + elementsPerCharacter; ++e) elements += 2 * widths[e] > middle ? '1' : '0';
        const char character = characterOf(elements);
        if (character == 0) return found;
        characters += character;
    }
    // A lone asterisk is both first and last, so two characters are required; that also keeps the
    // length below from wrapping.
    if (characters.size() < 2 || characters.front() != '*' || characters.back() != '*') return found;
    symbol.text = characters.substr(1, characters.size() - 2);
    found.push_back(symbol);
    return found;
}

std::vector<std::string> zbarRead(int width, int height, const std::function<bool(int, int)>& black) {
    std::vector<unsigned char> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grey[static_cast<size_t>(y) * width + x] = black(x, y) ? 0 : 255;
    return zbarReadGrey(width, height, grey);
}

std::vector<std::string> zbarReadGrey(int width, int height, const std::vector<unsigned char>& grey) {
    zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
    // ZBAR_NONE addresses every symbology, so switching all off has to come before Code 39 is
    // switched on.
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_CODE39, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* image = zbar::zbar_image_create();
    zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // With no cleanup handler the image only borrows the pixels, so grey must live until the image
    // is destroyed.
    zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar::zbar_scan_image(scanner, image);
    std::vector<std::string> found;
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
        found.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
    zbar::zbar_image_destroy(image);
    zbar::zbar_image_scanner_destroy(scanner);
    return found;
}

}  // namespace tav::test
