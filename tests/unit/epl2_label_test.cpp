// EPL2 labels from a page: size, gap, the page as one GW image with its bits
// inverted (a set bit is white there), one copy.
#include <gtest/gtest.h>

#include <string>

#include "subsystems/label_languages/epl2_label.h"

namespace tav::labellang {
namespace {

TEST(Epl2Label, ClearsSizesDrawsTheInvertedPageAndPrintsOnce) {
    labelpage::PageBitmap page(12, 2);
    page.fill({0, 0, 4, 1});
    using namespace std::string_literals;
    EXPECT_EQ(epl2Label(page), "\nN\nq12\nQ2,24\nGW0,0,2,2,\x0f\xff\xff\xff\nP1\n"s);
    EXPECT_EQ(epl2Label(page, {16}), "\nN\nq12\nQ2,16\nGW0,0,2,2,\x0f\xff\xff\xff\nP1\n"s);
}

}  // namespace
}  // namespace tav::labellang
