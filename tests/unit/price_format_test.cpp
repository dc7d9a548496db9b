#include "subsystems/posdb/price_format.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(FormatPrice, SplitsByPosition) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"", ".00"},        {"5", ".05"},
        {"50", ".50"},      {"150", "$1.50"},
        {"995", "$9.95"},   {"005", "$0.05"},
        {"1995", "$19.95"}, {"12345678", "$123456.78"},  // the widest stored price: ten characters
        {"1 5", "$1. 5"},                                // characters are not examined
    };
    for (const auto& c : cases) EXPECT_EQ(formatPrice(c.stored), c.shown) << '"' << c.stored << '"';
}

}  // namespace
}  // namespace tav
