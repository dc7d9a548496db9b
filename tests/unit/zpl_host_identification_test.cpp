// A ZPL printer's ~HI answer: the model, firmware and print head of answers
// as printers send them, answers cut by the reads, and answers that name no
// head this program knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subsystems/label_languages/zpl_host_identification.h"

namespace tav::labellang {
namespace {

TEST(ZplHostIdentification, TheHeadOfEachAnswer) {
    struct Case {
        const char* what;
        std::string answer;
        ZplHostIdentification expected;
    };
    // The last number is the head's nominal dots per inch, not a product: 12 x 25.4 would give 305
    // and 24 x 25.4 would give 610, where 300 and 600 are expected. In the last case the text
    // before STX is skipped, and blanks and line ends are trimmed from the fields.
    const std::vector<Case> cases = {
        {"the manual's form, every field", "\x02ZM400,V53.17.7Z,8,8192KB,X\x03\r\n", {"ZM400", "V53.17.7Z", 8, 203}},
        {"no options", "\x02GK420d,V61.17.16Z,8,4096KB\x03\r\n", {"GK420d", "V61.17.16Z", 8, 203}},
        {"a 6 dot head", "\x02S4M,V53.15.5Z,6,2048KB\x03", {"S4M", "V53.15.5Z", 6, 152}},
        {"a 12 dot head with a cutter",
         "\x02ZT410-300dpi,V75.19.15Z,12,65536KB,C\x03\r\n",
         {"ZT410-300dpi", "V75.19.15Z", 12, 300}},
        {"a 24 dot head", "\x02ZT610-600dpi,V72.20.01Z,24,524288KB\x03", {"ZT610-600dpi", "V72.20.01Z", 24, 600}},
        {"blanks and line ends around fields, the tail of an earlier answer before it",
         "0,0\x03\r\n\x02 ZD420 , V84.20.18Z ,\r\n8 ,8192KB\x03",
         {"ZD420", "V84.20.18Z", 8, 203}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(zplHostIdentificationComplete(c.answer));
        const auto identification = parseZplHostIdentification(c.answer);
        // Stops here on an empty result, since the next line dereferences it.
        ASSERT_TRUE(identification.has_value());
        EXPECT_EQ(*identification, c.expected);
    }
}

TEST(ZplHostIdentification, AnAnswerCutAnywhereIsNotWholeYet) {
    const std::string whole = "\r\n\x02ZD420,V84.20.18Z,8,8192KB\x03\r\n";
    const size_t etx = whole.find('\x03');
    // The part ends before index cut, so the ETX at index 28 is in it from cut 29 on. The line end
    // after it is not waited for.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string part = whole.substr(0, cut);
        EXPECT_EQ(zplHostIdentificationComplete(part), cut > etx);
        EXPECT_EQ(parseZplHostIdentification(part).has_value(), cut > etx);
    }
    // A string begun again starts afresh: the cut one before it is not read.
    EXPECT_EQ(parseZplHostIdentification("\x02ZD4\x02ZD420,V84.20.18Z,12,8192KB\x03")->dotsPerInch, 300);
}

// Being complete is a matter of the frame alone, so these answers pass the first check and fail
// only in the parser. A reader can stop waiting and still get no identification.
TEST(ZplHostIdentification, AnswersWithoutAKnownHeadAreRefused) {
    // Ten digits are refused though their value is 8. The status string has enough fields, but its
    // third is 0, which is no head's density. Its literal is split after "\x02" because a hex
    // escape would swallow the digits that follow.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"dots per millimetre missing", "\x02ZD420,V84.20.18Z\x03"},
        {"dots per millimetre empty", "\x02ZD420,V84.20.18Z,,8192KB\x03"},
        {"no head of that density", "\x02ZD420,V84.20.18Z,10,8192KB\x03"},
        {"not a number", "\x02ZD420,V84.20.18Z,8dpm,8192KB\x03"},
        {"a number too long to be one", "\x02ZD420,V84.20.18Z,0000000008,8192KB\x03"},
        {"the host status's first string instead",
         "\x02"
         "030,0,0,0406,000,0,0,0,000,0,0,0\x03"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(zplHostIdentificationComplete(text));
        EXPECT_FALSE(parseZplHostIdentification(text).has_value());
    }
}

}  // namespace
}  // namespace tav::labellang
