/*
 * Folds the two print choices into the single TextMode that selects what a label's text line
 * holds.
 */
#include "subsystems/labels/label_options.h"

namespace tav {

TextMode deriveTextMode(bool printDescriptions, bool printPrices) {
    if (printDescriptions) return printPrices ? TextMode::descriptionAndPrice : TextMode::descriptionOnly;
    return printPrices ? TextMode::priceOnly : TextMode::noText;
}

}  // namespace tav
