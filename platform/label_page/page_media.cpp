/*
 * Reads a media's size out of its name, builds a name and size for media known only in dots, and
 * converts lengths to dots. Sizes are whole hundredths of a millimetre, rounded to the nearest, so
 * names in inches and in millimetres end up in one unit.
 */
#include "platform/label_page/page_media.h"

#include <charconv>
#include <cmath>

namespace tav::labelpage {

namespace {

constexpr size_t longestMediaName = 255;
// Sheets of office paper are at least this large both ways; label stock
// (up to 4 x 6 in shipping labels) is smaller.
constexpr int smallestSheetSide = 5 * hundredthsMmPerInch;

bool nameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
}

// Letting only digits and dots through keeps out signs, exponents and words such as "inf". Text
// with a second dot fails because parsing stops there, short of the end. The upper limit keeps the
// converted size within an int.
std::optional<double> positiveNumber(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return std::nullopt;
    for (char c : text)
        if (!(c >= '0' && c <= '9') && c != '.') return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 100000) return std::nullopt;
    return value;
}

}  // namespace

std::optional<MediaSize> mediaSizeOfName(std::string_view name) {
    if (name.empty() || name.size() > longestMediaName) return std::nullopt;
    for (char c : name)
        if (!nameCharacter(c)) return std::nullopt;
    // The name needs a part before the first underscore and a non-empty one between the first and
    // the last; the size follows the last. For na_letter_8.5x11in that is "8.5x11in", giving 21590
    // by 27940.
    const size_t firstBreak = name.find('_');
    const size_t lastBreak = name.rfind('_');
    if (firstBreak == 0 || firstBreak == std::string_view::npos || lastBreak == firstBreak ||
        lastBreak == firstBreak + 1) {
        return std::nullopt;
    }
    std::string_view size = name.substr(lastBreak + 1);
    double perUnit = 0;
    if (size.ends_with("in")) {
        perUnit = hundredthsMmPerInch;
    } else if (size.ends_with("mm")) {
        perUnit = 100;
    } else {
        return std::nullopt;
    }
    size.remove_suffix(2);
    const size_t by = size.find('x');
    if (by == std::string_view::npos) return std::nullopt;
    const auto width = positiveNumber(size.substr(0, by));
    const auto height = positiveNumber(size.substr(by + 1));
    if (!width || !height) return std::nullopt;
    return MediaSize{static_cast<int>(std::lround(*width * perUnit)), static_cast<int>(std::lround(*height * perUnit))};
}

std::string mediaShortName(std::string_view name) {
    const size_t lastBreak = name.rfind('_');
    if (mediaSizeOfName(name) && lastBreak != std::string_view::npos) return std::string(name.substr(0, lastBreak));
    return std::string(name);
}

// Both sides must reach 5 in (12700), so a 4 x 6 in label does not count as a sheet although its
// long side does.
bool isSheet(const PageMedia& media) { return media.width >= smallestSheetSide && media.height >= smallestSheetSide; }

// The name built here reads back through mediaSizeOfName to the same size: 812 by 1218 dots at 203
// dpi become custom_812x1218-dots_101.6x152.4mm. dotsPerInch must not be 0.
PageMedia mediaOfDots(int widthDots, int lengthDots, int dotsPerInch) {
    const auto hundredths = [&](int dots) {
        return static_cast<int>(std::lround(static_cast<double>(dots) * hundredthsMmPerInch / dotsPerInch));
    };
    const auto millimetres = [](int hundredthsMm) {
        std::string text = std::to_string(hundredthsMm / 100);
        const int rest = hundredthsMm % 100;
        // The extra zero keeps 5 hundredths from reading as 5 tenths: 10105 becomes 101.05.
        // Trailing zeros go only after a decimal point, so 100 stays 100.
        if (rest != 0) text += (rest < 10 ? ".0" : ".") + std::to_string(rest);
        while (text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
        return text;
    };
    PageMedia media;
    media.width = hundredths(widthDots);
    media.height = hundredths(lengthDots);
    media.name = "custom_" + std::to_string(widthDots) + "x" + std::to_string(lengthDots) + "-dots_" +
                 millimetres(media.width) + "x" + millimetres(media.height) + "mm";
    return media;
}

int dotsOf(int hundredthsMm, int dotsPerInch) {
    return static_cast<int>(std::lround(static_cast<double>(hundredthsMm) * dotsPerInch / hundredthsMmPerInch));
}

}  // namespace tav::labelpage
