// A ZPL printer's ^HH answer (its configuration label as text): the print
// width and label length of answers laid out as printers send them, answers
// cut by the reads, and lines that do not give them in dots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subsystems/label_languages/zpl_configuration.h"

namespace tav::labellang {
namespace {

// A configuration answer around the lines given, among settings a printer
// lists before and after them.
std::string configuration(const std::string& lines) {
    return "\x02"
           "  +10.0               DARKNESS\r\n"
           "  4 IPS               PRINT SPEED\r\n"
           "  TEAR OFF            PRINT MODE\r\n"
           "  GAP/NOTCH           MEDIA TYPE\r\n" +
           lines +
           "  39.0IN   988MM      MAXIMUM LENGTH\r\n"
           "  CONNECTED           USB COMM.\r\n"
           "\x03\r\n";
}

TEST(ZplConfiguration, PrintWidthAndLabelLength) {
    struct Case {
        const char* what;
        std::string answer;
        ZplConfiguration expected;
    };
    const std::vector<Case> cases = {
        {"a 4 inch printer at 8 dots/mm",
         configuration("  832                 PRINT WIDTH\r\n  1218                LABEL LENGTH\r\n"),
         {832, 1218}},
        {"a 2 inch printer at 12 dots/mm, LF alone, other case",
         configuration("  600 Print Width\n  0300 label length\n"),
         {600, 300}},
        {"a tab between value and name", configuration("832\tPRINT WIDTH\r\n"), {832, std::nullopt}},
        {"no width: only the length", configuration("  1218                LABEL LENGTH\r\n"), {std::nullopt, 1218}},
        {"a width that is not in dots",
         configuration("  4.09IN   104MM      PRINT WIDTH\r\n"),
         {std::nullopt, std::nullopt}},
        {"two lines of the width: neither is taken",
         configuration("  832 PRINT WIDTH\r\n  600 PRINT WIDTH\r\n"),
         {std::nullopt, std::nullopt}},
        {"a name that only ends in it", configuration("  832 MAXIMUM PRINT WIDTH\r\n"), {std::nullopt, std::nullopt}},
        {"a width of nine digits", configuration("  123456789 PRINT WIDTH\r\n"), {std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(zplConfigurationComplete(c.answer));
        const auto read = parseZplConfiguration(c.answer);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(ZplConfiguration, AnAnswerCutAnywhereIsNotWholeYet) {
    const std::string whole = configuration("  832                 PRINT WIDTH\r\n");
    const size_t etx = whole.find('\x03');
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string part = whole.substr(0, cut);
        EXPECT_EQ(zplConfigurationComplete(part), cut > etx);
        const auto read = parseZplConfiguration(part);
        EXPECT_EQ(read.has_value(), cut > etx);
        if (read) {
            EXPECT_EQ(read->printWidthDots, 832);
        }
    }
    // Text outside the frame is no setting.
    EXPECT_EQ(parseZplConfiguration("  832 PRINT WIDTH\r\n\x02  +10.0 DARKNESS\x03")->printWidthDots, std::nullopt);
}

}  // namespace
}  // namespace tav::labellang
