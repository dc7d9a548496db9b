// A ZPL printer's ~HS answer: the fields of its three strings, the bytes a
// printer sends around them, answers cut by the reads, answers that do not
// hold what they should, and the words of each state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subsystems/label_languages/zpl_host_status.h"

namespace tav::labellang {
namespace {

// An answer from its fields: string 1 "aaa,b,c,dddd,eee,f,g,h,iii,j,k,l"
// (b paper out, c paused, dddd label length, eee formats in the buffer),
// string 2 "mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www" (o head up, p ribbon out,
// uuuuuuuu labels left in the batch), string 3 "xxxx,y".
std::string answer(const std::string& paperOut, const std::string& paused, const std::string& length,
                   const std::string& formats, const std::string& headUp, const std::string& ribbonOut,
                   const std::string& remaining) {
    // Each string is framed by STX and ETX and followed by CR LF. The arguments go in as text,
    // unchecked, so that cases can pass malformed fields. The literals are split after "\x02"
    // because the escape would take the following digits as its own.
    return "\x02"
           "030," +
           paperOut + "," + paused + "," + length + "," + formats + ",0,0,0,000,0,0,0\x03\r\n" +
           "\x02"
           "001,0," +
           headUp + "," + ribbonOut + ",0,2,6,0," + remaining + ",1,000\x03\r\n" +
           "\x02"
           "1234,0\x03\r\n";
}

ZplHostStatus statusOf(bool paperOut, bool paused, bool headOpen, bool ribbonOut, int formats, long remaining,
                       int length) {
    // The braces fill the members by position, so the parameters must keep the order of
    // ZplHostStatus: two flags swapped would still compile. The label length comes last here, but
    // third in answer().
    return {paperOut, paused, headOpen, ribbonOut, formats, remaining, length};
}

TEST(ZplHostStatus, FieldsOfTheThreeStrings) {
    struct Case {
        const char* what;
        std::string answer;
        ZplHostStatus expected;
    };
    // Leading zeros do not make a number octal: "0406" is 406, not 262, and "017" is 17, not 15.
    const std::vector<Case> cases = {
        {"ready", answer("0", "0", "0406", "000", "0", "0", "00000000"),
         statusOf(false, false, false, false, 0, 0, 406)},
        {"paper out", answer("1", "0", "0406", "000", "0", "0", "00000000"),
         statusOf(true, false, false, false, 0, 0, 406)},
        {"paused", answer("0", "1", "0203", "000", "0", "0", "00000000"),
         statusOf(false, true, false, false, 0, 0, 203)},
        {"head open", answer("0", "0", "0203", "000", "1", "0", "00000000"),
         statusOf(false, false, true, false, 0, 0, 203)},
        {"ribbon out", answer("0", "0", "0203", "000", "0", "1", "00000000"),
         statusOf(false, false, false, true, 0, 0, 203)},
        {"formats waiting, labels left", answer("0", "0", "1218", "017", "0", "0", "00000250"),
         statusOf(false, false, false, false, 17, 250, 1218)},
        {"the tail of an earlier answer before it, no CR LF between strings",
         "0,0\x03\r\n" +
             [] {
                 // This answer follows a stray "0,0" and ETX that no STX opened, which must not
                 // count as one of the three strings. With the line ends erased, only STX and ETX
                 // are left to separate them.
                 std::string a = answer("1", "1", "0406", "002", "1", "0", "00000003");
                 std::erase(a, '\r');
                 std::erase(a, '\n');
                 return a;
             }(),
         statusOf(true, true, true, false, 2, 3, 406)},
        {"spaces around fields", answer(" 1", "0 ", " 0406 ", "001", "0", "0", " 00000001"),
         statusOf(true, false, false, false, 1, 1, 406)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(zplHostStatusComplete(c.answer));
        const auto status = parseZplHostStatus(c.answer);
        // Leaves the test on an empty result, which the next line must not dereference.
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, c.expected);
    }
}

TEST(ZplHostStatus, AnAnswerCutAnywhereIsNotWholeYet) {
    const std::string whole = answer("0", "0", "0406", "000", "0", "0", "00000000");
    // Whole once the last ETX is in, whatever follows it.
    const size_t lastEtx = whole.rfind('\x03');
    // Cuts after the first or second ETX hold whole strings and are still refused: all three are
    // needed. Only the last three cuts are whole: right after the final ETX, after its CR and
    // after its LF.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string part = whole.substr(0, cut);
        EXPECT_EQ(zplHostStatusComplete(part), cut > lastEtx);
        EXPECT_EQ(parseZplHostStatus(part).has_value(), cut > lastEtx);
    }
}

TEST(ZplHostStatus, WholeAnswersThatDoNotHoldTheFieldsAreRefused) {
    // Each text has its three framed strings, so it counts as complete, and only the parser
    // refuses it. "0x1" and "-0000001" must fail as a whole, not be read up to the odd character
    // or as a negative count. The short strings stop before the label length and before the labels
    // left.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a flag that is not 0 or 1", answer("2", "0", "0406", "000", "0", "0", "00000000")},
        {"a count that is not a number", answer("0", "0", "0406", "0x1", "0", "0", "00000000")},
        {"an empty field", answer("0", "0", "", "000", "0", "0", "00000000")},
        {"a negative count", answer("0", "0", "0406", "000", "0", "0", "-0000001")},
        {"a first string too short",
         "\x02"
         "030,0,0\x03\x02"
         "001,0,0,0,0,2,6,0,00000000,1,000\x03\x02"
         "1234,0\x03"},
        {"a second string too short",
         "\x02"
         "030,0,0,0406,000,0,0,0,000,0,0,0\x03\x02"
         "001,0,0,0\x03\x02"
         "1,0\x03"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(zplHostStatusComplete(text));
        EXPECT_FALSE(parseZplHostStatus(text).has_value());
    }
}

TEST(ZplHostStatus, TheWordsOfEachStateMostUrgentFirst) {
    // A status with nothing set gives an empty list, which is how a caller tells that there is no
    // fault.
    EXPECT_TRUE(zplHostStatusFaults({}).empty());
    // The order is that of the words, not of the members: the open head comes before the pause,
    // though paused stands before it in the status. The expected vector is in parentheses because
    // the macro would otherwise split it at its commas.
    EXPECT_EQ(zplHostStatusFaults(statusOf(true, true, true, true, 0, 0, 0)),
              (std::vector<std::string>{"the printer is out of paper or labels", "the print head is open",
                                        "the printer is paused", "the ribbon is out"}));
    // Formats waiting in the buffer are no fault: four of them add no words.
    EXPECT_EQ(zplHostStatusFaults(statusOf(false, true, false, false, 4, 0, 0)),
              std::vector<std::string>{"the printer is paused"});
}

}  // namespace
}  // namespace tav::labellang
