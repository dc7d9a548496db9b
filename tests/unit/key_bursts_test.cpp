// The scanner burst rule: which runs of keys are a scan, by their arrival times.
#include "subsystems/ui/key_bursts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tav {
namespace {

constexpr double gap = burst::keyGapMs;

TEST(KeyBursts, ContinuesBurst) {
    struct Case {
        std::optional<double> previous, next;
        bool continues;
    };
    const Case table[] = {
        {0.0, 0.0, true},            // read together
        {0.0, 4.0, true},            // a scanner's pace
        {0.0, gap, true},            // the longest gap of a burst
        {0.0, gap + 0.5, false},     // slower: typed
        {0.0, 120.0, false},         // a fast typist
        {10.0, 5.0, false},          // out of order: never one burst
        {std::nullopt, 0.0, false},  // a key typed by hand begins none
        {0.0, std::nullopt, false},  // nor goes on one
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : table)
        EXPECT_EQ(continuesBurst(c.previous, c.next), c.continues)
            << (c.previous ? *c.previous : -1) << " -> " << (c.next ? *c.next : -1);
}

// Keys as characters ('\r' for Enter) arriving at the given times; a
// negative time is a key without one.
std::vector<TimedKey> keys(std::string_view characters, std::vector<double> times) {
    std::vector<TimedKey> out;
    for (size_t i = 0; i < characters.size(); ++i) {
        const char c = characters[i];
        const KeyEvent key = KeyEvent::character(static_cast<uint8_t>(c == '\r' ? key::enter : c));
        out.push_back({key, times[i] < 0 ? std::nullopt : std::optional<double>(times[i])});
    }
    return out;
}

TEST(KeyBursts, IsScannerBurst) {
    struct Case {
        const char* what;
        std::string_view characters;
        std::vector<double> times;
        bool scan;
    };
    const Case table[] = {
        {"a code and Enter at a scanner's pace", "SKU-1\r", {0, 3, 6, 9, 12, 15}, true},
        {"an all-digit code is a scan too",
         "4006381333931\r",
         {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26},
         true},
        {"read all at once", "12\r", {50, 50, 50}, true},
        {"one character and Enter", "7\r", {0, 5}, true},
        {"Enter alone is no burst", "\r", {0}, false},
        {"typed digits", "12\r", {0, 150, 320}, false},
        {"a fast Enter after typed digits", "12\r", {0, 150, 160}, false},
        {"a burst that does not end with Enter", "SKU", {0, 3, 6}, false},
        {"a gap in the middle", "SKU\r", {0, 3, 3 + gap + 1, 6 + gap + 1}, false},
        {"keys typed by hand", "12\r", {-1, -1, -1}, false},
        {"the Enter typed by hand", "12\r", {0, 3, -1}, false},
    };
    for (const Case& c : table) {
        const std::vector<TimedKey> run = keys(c.characters, c.times);
        EXPECT_EQ(isScannerBurst(run), c.scan) << c.what;
    }
}

}  // namespace
}  // namespace tav
