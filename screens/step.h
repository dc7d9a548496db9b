#pragma once
// Screens hand control to each other and never return: every step returns
// the next step to run, and one loop runs them, so no number of label runs
// grows the stack.

namespace tav {

class Session;

struct Step {
    using Function = Step (*)(Session&);
    Function run = nullptr;  // null: the loop stops
    int number = 0;          // shown on the error screen when the step fails

    explicit operator bool() const { return run != nullptr; }
};

}  // namespace tav
