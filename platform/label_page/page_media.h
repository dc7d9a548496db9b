#pragma once
// The media a rendered printer prints on, and its resolution. Sizes and
// margins are in hundredths of a millimetre, as IPP gives them; media are
// named by PWG self-describing names ("oe_4x1-label_4x1in":
// CLASS_NAME_WIDTHxHEIGHTUNIT, the unit in or mm).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav::labelpage {

inline constexpr int hundredthsMmPerInch = 2540;

struct Resolution {
    int x = 0;  // dots per inch across
    int y = 0;  // dots per inch down the feed
    bool operator==(const Resolution&) const = default;
};

struct PageMedia {
    std::string name;  // the PWG name, as the printer or the setting spells it
    int width = 0;     // 1/100 mm
    int height = 0;
    int leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
};

struct MediaSize {
    int width = 0;   // 1/100 mm
    int height = 0;  // 1/100 mm
    bool operator==(const MediaSize&) const = default;
};

// The size a PWG self-describing name gives; nothing when the text is not
// one (a class, a name and a size of positive numbers with in or mm, at
// most 255 characters of lower-case letters, digits, '.', '-' and '_').
std::optional<MediaSize> mediaSizeOfName(std::string_view name);

// What TAVOMIRE_MEDIA accepts, for the message that refuses a value.
inline constexpr std::string_view mediaNameForms = "a PWG media name such as oe_4x1-label_4x1in or na_letter_8.5x11in";

// The name without its size part, as causes show it ("oe_4x1-label").
std::string mediaShortName(std::string_view name);

// Office paper (letter, A4 and the like) rather than a label: labels tile it.
bool isSheet(const PageMedia& media);

// The stock a label printer says it holds, in its own dots: label media of
// that size (named by it, "custom_832x1218-dots_104.06x152.25mm"), which
// comes back to the same dots at that resolution.
PageMedia mediaOfDots(int widthDots, int lengthDots, int dotsPerInch);

// Hundredths of a millimetre in printer dots, rounded to the nearest dot.
int dotsOf(int hundredthsMm, int dotsPerInch);

}  // namespace tav::labelpage
