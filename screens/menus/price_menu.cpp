// "Print Prices on Labels" or not: the second menu of the chain.
#include <array>

#include "screens/menus/option_menus.h"
#include "screens/steps.h"

namespace tav {

namespace {

constexpr std::array<OptionItem, 2> items{{
    {18, 8, "Print Prices on Labels"},
    {18, 45, "Don't Print Prices on Labels"},
}};
// The numbers are one-based positions in items, the same numbering that optionIndex and setOption
// use, so reordering the items means changing all three.
constexpr std::array<OptionHotKey, 4> hotKeys{{{'P', 1}, {'p', 1}, {'D', 2}, {'d', 2}}};

int optionIndex(const LabelOptions& o) { return o.printPrices ? 1 : 2; }
// Index 1 alone turns prices on; any other value, not just 2, turns them off.
void setOption(LabelOptions& o, int index) { o.printPrices = index == 1; }

}  // namespace

// constinit makes the compiler reject this menu unless it is initialized at compile time.
constinit const OptionRowMenu priceMenu{
    .menuBoxRow = 17,
    .caption = {},
    .items = items,
    .hotKeys = hotKeys,
    .escapeFirstRow = 17,
    .escapeLastRow = 19,
    .optionIndex = optionIndex,
    .setOption = setOption,
    .backOut = {resumeDescriptionMenu, stepDescriptionMenu},
    .confirm = {runBarCodeSizeMenu, stepSizeMenu},
};

}  // namespace tav
