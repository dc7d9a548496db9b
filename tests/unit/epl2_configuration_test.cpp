// An EPL2 printer's UQ answer (its configuration as lines of text): the
// label width and length of answers laid out as printers send them, answers
// cut by the reads, and lines that do not give them in dots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subsystems/label_languages/epl2_configuration.h"

namespace tav::labellang {
namespace {

// A UQ answer with the size line given among the lines a printer sends
// before and after it, each ended by `end`.
std::string configuration(const std::string& sizeLine, const std::string& end = "\r\n") {
    return "UKQ1935HLU     V4.29" + end + "S4 D08 R112,000 ZB UN" + end + "I8,A,001 rY JF WY" + end + sizeLine + end +
           "Option:D,Ff" + end + "oEv,w,x,y,z" + end + "16 18 24" + end;
}

TEST(Epl2Configuration, LabelWidthAndLength) {
    struct Case {
        const char* what;
        std::string answer;
        Epl2Configuration expected;
    };
    const std::vector<Case> cases = {
        {"a 4 inch printer, CR LF", configuration("q816 Q812,25"), {816, 812}},
        {"a 2 x 1 in stock, LF alone", configuration("q406 Q203,24", "\n"), {406, 203}},
        {"CR alone, blanks and tabs around the words", configuration("  q832\t Q1218,B24+0  ", "\r"), {832, 1218}},
        {"continuous stock: no gap", configuration("q608 Q160,0"), {608, 160}},
        {"a width of nine digits", configuration("q123456789 Q203,24"), {std::nullopt, 203}},
        {"a length that is not a number", configuration("q406 Q2x3,24"), {406, std::nullopt}},
        {"the first size line is the printer's", configuration("q406 Q203,24") + "q816 Q812,25\r\n", {406, 203}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(epl2ConfigurationComplete(c.answer));
        const auto read = parseEpl2Configuration(c.answer);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(Epl2Configuration, AnswersWithoutTheSizeLineAreNotWhole) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"nothing", ""},
        {"q alone", configuration("q816")},
        {"Q alone", configuration("Q812,25")},
        {"q and Q on lines of their own", configuration("q816\r\nQ812,25")},
        {"Q without its gap", configuration("q816 Q812")},
        {"letters without values", configuration("q Q,25")},
        {"words that only begin with them", "Option:q816 Date:Q812,25\r\n"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(epl2ConfigurationComplete(text));
        EXPECT_FALSE(parseEpl2Configuration(text).has_value());
    }
}

TEST(Epl2Configuration, AnAnswerCutAnywhereIsWholeOnceItsSizeLineEnds) {
    const std::string whole = configuration("q406 Q203,24");
    const size_t lineEnd = whole.find("q406 Q203,24") + std::string("q406 Q203,24").size();
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string part = whole.substr(0, cut);
        EXPECT_EQ(epl2ConfigurationComplete(part), cut > lineEnd);
        const auto read = parseEpl2Configuration(part);
        EXPECT_EQ(read.has_value(), cut > lineEnd);
        if (read) {
            EXPECT_EQ(*read, (Epl2Configuration{406, 203}));
        }
    }
}

}  // namespace
}  // namespace tav::labellang
