#include <gtest/gtest.h>

#include <map>
#include <string_view>
#include <vector>

#include "program/startup.h"
#include "screens/steps.h"

namespace tav {
namespace {

// Row 10 of the error screen names the step that failed: every step, of every
// folder that lists steps, has a number of its own, and none is 0, which
// stands for no step. (Two rows with one name do not compile.)
TEST(StepNumbers, EveryStepHasANumberOfItsOwn) {
    std::vector<StepNumber> all(screenSteps.begin(), screenSteps.end());
    all.insert(all.end(), programSteps.begin(), programSteps.end());
    std::map<int, std::string_view> owner;
    for (const StepNumber& s : all) {
        EXPECT_GT(s.number, 0) << s.name;
        const auto [at, fresh] = owner.emplace(s.number, s.name);
        EXPECT_TRUE(fresh) << s.name << " and " << at->second << " share " << s.number;
    }
    EXPECT_EQ(owner.at(stepStartup), "stepStartup");
    EXPECT_EQ(owner.at(stepErrorTrap), "stepErrorTrap");
}

}  // namespace
}  // namespace tav
