// "Print Descriptions on Labels" or not: the first menu of the chain, below
// the main menu.
#include <array>

#include "screens/menus/option_menus.h"
#include "screens/steps.h"

namespace tav {

namespace {

constexpr std::array<OptionItem, 2> items{{
    {14, 5, "Print Descriptions on Labels"},
    {14, 42, "Don't Print Descriptions on Labels"},
}};
constexpr std::array<OptionHotKey, 4> hotKeys{{{'P', 1}, {'p', 1}, {'D', 2}, {'d', 2}}};

int optionIndex(const LabelOptions& o) { return o.printDescriptions ? 1 : 2; }
void setOption(LabelOptions& o, int index) { o.printDescriptions = index == 1; }

}  // namespace

constinit const OptionRowMenu descriptionMenu{
    .menuBoxRow = 13,
    .caption = {},
    .items = items,
    .hotKeys = hotKeys,
    .escapeFirstRow = 13,
    .escapeLastRow = 15,
    .optionIndex = optionIndex,
    .setOption = setOption,
    .backOut = {resumeMainMenu, stepResumeMainMenu},
    .confirm = {runPriceMenu, stepPriceMenu},
};

}  // namespace tav
