#pragma once
// Screens hand control to each other and never return: every step returns
// the next step to run, and one loop runs them, so no number of label runs
// grows the stack.
//
// Every step has a number, shown on row 10 of the error screen. Each folder
// lists the numbers of its own steps in its steps header as rows
// X(name, number) of a macro, and screens/steps.h gathers the lists, so that
// a test sees every number.
#include <string_view>

namespace tav {

class Session;

struct Step {
    using Function = Step (*)(Session&);
    Function run = nullptr;  // null: the loop stops
    int number = 0;          // shown on the error screen when the step fails

    explicit operator bool() const { return run != nullptr; }
};

struct StepNumber {
    std::string_view name;
    int number;
};

}  // namespace tav

// A row X(name, number) as a constant, and as a StepNumber of a list.
#define TAV_STEP_CONSTANT(name, number) inline constexpr int name = number;
#define TAV_STEP_ROW(name, number) ::tav::StepNumber{#name, number},
