#pragma once

namespace tav {

enum class TextMode { noText = 1, descriptionOnly = 2, priceOnly = 3, descriptionAndPrice = 4 };

inline constexpr int largestBarCodeSize = 5;  // sizes 1 to 5

// What the option menus leave for the label flows.
struct LabelOptions {
    bool printDescriptions = true;
    bool printPrices = true;
    int barCodeSize = 1;  // 1..5
    bool withoutBarCodes = false;
    TextMode textMode = TextMode::descriptionAndPrice;  // derived when the size menu is confirmed
};

TextMode deriveTextMode(bool printDescriptions, bool printPrices);

}  // namespace tav
