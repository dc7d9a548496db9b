// The labels of a captured stream read back as what was asked for (the
// preview's --media), from streams built byte for byte from the printer
// protocol without the program's code (tests/support/expected_labels.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/preview_label_stream.h"
#include "tools/preview/captured_labels.h"

namespace tav::preview {
namespace {

using namespace testingLabels;

// The literals go through a std::string, which stops at the first zero byte, so columns of 0 have
// to be added as Bytes and not written into the text.
Bytes text(const std::string& lines) { return Bytes(lines.begin(), lines.end()); }

// A label without bar codes as a run prints it: six lines of 1/6 inch.
Bytes textOnlyLabel(const std::string& textLine, const std::string& code) {
    // The code is on the fourth line, after the text and two lines of a single space. An empty
    // text still leaves its CR LF, so the code stays on line four.
    return text(textLine + "\r\n \r\n \r\n" + code + "\r\n \r\n \r\n");
}

Code39Table loadedTable() {
    Code39Table table;
    table.loadCode39Table();
    return table;
}

// recoverLabel gets only the bytes and the table, so the size has to come out of the bars
// themselves; the loop builds each label at all five sizes to check that.
TEST(CapturedLabels, EveryBarCodeSizeGivesBackItsCodeTextAndSize) {
    const Code39Table table = loadedTable();
    struct Case {
        std::string textLine, framedCode, plainLine;
        std::string code, textAsked;
    };
    // The first and last cases differ in what is printed, not in how the bars are framed: *123* in
    // bars gives the code *123* because the line under them has the asterisks too. Two spaces read
    // back as no text, while the leading and double spaces of " A  B" are kept.
    const Case cases[] = {
        {"PRICE 1.95", "*ABC-123*", "ABC-123", "ABC-123", "PRICE 1.95"},
        {"  ", "*4006381333931*", "4006381333931", "4006381333931", ""},  // no text line
        {" A  B", "*SKU $/+%.*", "SKU $/+%.", "SKU $/+%.", " A  B"},
        {"T", "*123*", "*123*", "*123*", "T"},  // typed with its frame
    };
    for (int size = 1; size <= 5; ++size) {
        for (const Case& c : cases) {
            SCOPED_TRACE("size " + std::to_string(size) + " " + c.framedCode);
            const RecoveredLabel got = recoverLabel(
                test::barCodedLabel(c.textLine, c.framedCode, c.plainLine, size) + test::spacingSixth, table);
            ASSERT_TRUE(got.label) << got.problem;
            EXPECT_EQ(got.label->code, c.code);
            EXPECT_EQ(got.label->text, c.textAsked);
            EXPECT_EQ(got.label->size, size);
            EXPECT_TRUE(got.label->barCodes);
        }
    }
}

TEST(CapturedLabels, ACaptureOfRunsOfBothKindsIsCutIntoItsLabels) {
    const Bytes first = test::barCodedLabel("ONE", "*A-1*", "A-1", 2);
    // Two closings in a row stand between the runs, and the same label comes twice, so neither a
    // repeat nor a spare closing may merge or lose a label.
    const Bytes capture = first + first + test::spacingSixth + test::spacingSixth + textOnlyLabel("TWO", "B-2") +
                          textOnlyLabel("", "B-2") + test::barCodedLabel("  ", "*C*", "C", 5) + test::spacingSixth;
    struct Expected {
        std::string code, text;
        bool barCodes;
        size_t offset;
    };
    // The 4 is the two closings of two bytes each. The text-only labels are 22 and 19 bytes long,
    // so the last label starts 41 bytes after textOnlyStart.
    const size_t textOnlyStart = 2 * first.size() + 4, textOnlySize = textOnlyLabel("TWO", "B-2").size();
    const std::vector<Expected> expected = {
        {"A-1", "ONE", true, 0},
        {"A-1", "ONE", true, first.size()},
        {"B-2", "TWO", false, textOnlyStart},
        {"B-2", "", false, textOnlyStart + textOnlySize},
        {"C", "", true, textOnlyStart + textOnlySize + textOnlyLabel("", "B-2").size()}};
    const Code39Table table = loadedTable();
    std::vector<Expected> got;
    for (const LabelBytes& piece : splitLabels(capture)) {
        const RecoveredLabel label = recoverLabel(piece.bytes, table);
        // A closing on its own is a piece without a label, so it has to be passed over before the
        // assertion below.
        if (label.blank) continue;
        ASSERT_TRUE(label.label) << "at " << piece.offset << ": " << label.problem;
        got.push_back({label.label->code, label.label->text, label.label->barCodes, piece.offset});
    }
    // Byte by byte, the stream is cut in the same places.
    std::vector<uint64_t> cuts, wholeCuts;
    // These cuts include the blank pieces that the loop above skips, so their offsets are compared
    // as well. finish() has to come before the comparison, as it tells the cutter that no more
    // bytes follow.
    LabelCutter cutter([&](const LabelBytes& piece) { cuts.push_back(piece.offset); });
    for (const uint8_t b : capture) cutter.feed({&b, 1});
    cutter.finish();
    for (const LabelBytes& piece : splitLabels(capture)) wholeCuts.push_back(piece.offset);
    EXPECT_EQ(cuts, wholeCuts);
    // This has to stop the test on a mismatch, since the loop indexes expected by the positions of
    // got.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("label " + std::to_string(i + 1));
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].barCodes, expected[i].barCodes);
        EXPECT_EQ(got[i].offset, expected[i].offset);
    }
}

// A strip of `columns` bytes (255 a bar column, 0 a space column) on a line of 22/216 inch.
Bytes strip(const Bytes& columns) {
    // The column count goes low byte first: 300 columns are sent as 44, 1. The line spacing is not
    // part of a strip, so callers send it ahead of the first one.
    Bytes out{27, '*', 1, static_cast<uint8_t>(columns.size() % 256), static_cast<uint8_t>(columns.size() / 256)};
    return out + columns + Bytes{13, 10};
}

TEST(CapturedLabels, APieceThatIsNoLabelOfTheProgramSaysWhy) {
    const Code39Table table = loadedTable();
    const Bytes good = test::barCodedLabel("T", "*12*", "12", 1);
    Bytes unlike = good;
    const size_t lastStrip = good.size() - 60;  // inside the columns of the last strip
    // Swapping 0 and 255 changes the column whichever of the two stood there.
    unlike[lastStrip] = static_cast<uint8_t>(unlike[lastStrip] == 0 ? 255 : 0);
    // A \x escape takes in every hex digit that follows, so the "12" is a text of its own; joined
    // to \x4a it would be read as part of that escape. The T can follow \x1c directly because it
    // is no hex digit.
    const Bytes sevenWide = text("\x1b\x33\x1cT\r\n\x1b\x33\x16") + strip(Bytes(7, 255) + Bytes(2, 0) + Bytes(1, 255)) +
                            text("\x1b\x33\x4a") + text("12\r\n");
    // Nine narrow elements of size 1 (bars of one column, spaces of two): no character.
    const Bytes allNarrow = test::times(4, Bytes{255, 0, 0}) + Bytes{255};
    // Each problem is only a part of the message, looked for with find. The all-narrow bars are
    // repeated in five strips, as many as a size 1 label has, so that they get as far as being
    // read as characters. In the last case the byte 7 follows the A at offset 0, hence offset 1.
    const struct {
        const char* what;
        Bytes bytes;
        const char* problem;
    } cases[] = {
        {"another code under the bars", test::barCodedLabel("T", "*123*", "124", 1),
         "its bars read \"*123*\", the code printed under them is \"124\""},
        {"nothing under the bars", test::barCodedLabel("T", "*123*", " ", 1), "no code is printed under its bars"},
        {"one strip unlike the others", unlike, "its strips of bars are not all alike"},
        {"a bar of no size", sevenWide,
         "its bars are of no bar-code size: 1 strip, bars of 1 to 7 columns, spaces of 2 to 2 columns"},
        {"bars of size 1 that are no Code 39", text("\x1b\x33\x16") + test::times(5, strip(allNarrow)) + text("1\r\n"),
         "its bars do not read as Code 39 (character 1)"},
        {"text between the strips",
         text("\x1b\x33\x16") + strip(test::barCodeColumns("*1*", 1)) + text("X\r\n") +
             strip(test::barCodeColumns("*1*", 1)),
         "it prints text between its strips of bars"},
        {"text-only text on its second line", text("A\r\nB\r\n"), "a label without bar codes prints nothing"},
        {"text-only without its code", text("A\r\n"), "no code on its fourth line"},
        {"a byte no printer command", text("A\x07"), "its bytes are no whole label: offset 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecoveredLabel got = recoverLabel(c.bytes, table);
        // A piece that cannot be read must be told apart from a blank one, otherwise a caller that
        // skips blanks would drop it without a word.
        EXPECT_FALSE(got.label);
        EXPECT_FALSE(got.blank);
        EXPECT_NE(got.problem.find(c.problem), std::string::npos) << got.problem;
    }
    EXPECT_TRUE(recoverLabel(test::spacingSixth, table).blank);
}

}  // namespace
}  // namespace tav::preview
