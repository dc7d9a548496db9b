#pragma once
// A session on the headless platform with the program's normal pen, for
// screen tests that call one screen's functions directly.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless/headless_platform.h"
#include "screens/session.h"

namespace tav::test {

// Attributes of the colour scheme: yellow on blue, on magenta, and blinking.
inline constexpr uint8_t normalAttr = 0x1E;
inline constexpr uint8_t highlightAttr = 0x5E;
inline constexpr uint8_t blinkingAttr = 0x9E;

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
