#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "base/code_positions.h"

namespace tav {
namespace {

// Row 12 of the error screen names one operation: no two share a number, and
// none is negative. (Two rows with one name do not compile.)
TEST(CodePositions, EveryOperationHasANumberOfItsOwn) {
    std::map<long, std::string_view> owner;
    for (const pos::CodePosition& p : pos::registered) {
        EXPECT_GE(p.number, 0) << p.name;
        const auto [at, fresh] = owner.emplace(p.number, p.name);
        EXPECT_TRUE(fresh) << p.name << " and " << at->second << " share " << p.number;
    }
}

}  // namespace
}  // namespace tav
