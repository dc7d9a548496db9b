// Bar code sizes 1 to 5, or labels without bar codes: the last menu of the
// chain. Item 6 sets withoutBarCodes; items 1 to 5 are the size.
#include <array>

#include "screens/menus/option_menus.h"
#include "screens/steps.h"

namespace tav {

namespace {

constexpr std::array<OptionItem, 6> items{{
    {22, 22, " 1 "},
    {22, 27, " 2 "},
    {22, 32, " 3 "},
    {22, 37, " 4 "},
    {22, 42, " 5 "},
    {22, 48, "Print Labels w/out Bar Codes"},
}};
constexpr std::array<OptionHotKey, 7> hotKeys{{{'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'P', 6}, {'p', 6}}};

int optionIndex(const LabelOptions& o) { return o.withoutBarCodes ? 6 : o.barCodeSize; }
void setOption(LabelOptions& o, int index) {
    o.withoutBarCodes = index == 6;
    if (index <= 5) o.barCodeSize = index;
}

}  // namespace

constinit const OptionRowMenu barCodeSizeMenu{
    .menuBoxRow = 21,
    .caption = {22, 5, "Bar Code Size:"},
    .items = items,
    .hotKeys = hotKeys,
    .escapeFirstRow = 21,
    .escapeLastRow = 24,
    .optionIndex = optionIndex,
    .setOption = setOption,
    .backOut = {resumePriceMenu, stepPriceMenu},
    .confirm = {finishOptionMenus, stepSizeMenu},
};

}  // namespace tav
