#pragma once
// A session on the headless platform with the program's normal pen, for
// screen tests that call one screen's functions directly.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"
#include "tests/support/screen_attributes.h"

namespace tav::test {

class SessionOnHeadless : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    Session session{platform};

    void SetUp() override {
        session.kit.pen = {14, 1, 1};
        session.kit.applyPen();
    }
};

}  // namespace tav::test
