// The pages rendered printers get, made from the labels of a run: the
// symbology a label asks for, its code page 437 text in the typeface, the
// core's refusals and notes, sheet media tiled with the label's own stock,
// and each distinct label made once.
#include "subsystems/label_pages/label_page_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/label_page/made_label_pages.h"
#include "platform/linux/label_font_file.h"
#include "platform/printer_label/printer_label.h"

namespace tav::labelpages {
namespace {

// Checks what LaidOutPageMaker makes of a label, a media and a resolution: a page with its notes,
// or a refusal in words. labelOf and mediaNamed build the inputs, and this function hands the
// tests one maker, built on the first call and kept for the run, so they share a single font and
// must not rely on its state. The MadeLabelPages tests put that maker behind the layer that tiles
// sheets and remembers labels. The last two tests skip pages and feed raw printer answers to the
// maker's parsing methods.
const LaidOutPageMaker& maker() {
    static const LaidOutPageMaker made = [] {
        // The problem goes along with the bytes, so an unreadable font reaches the maker as words
        // and not just as an empty typeface.
        FontBytes font = readLabelFont();
        return LaidOutPageMaker(std::move(font.bytes), font.problem);
    }();
    return made;
}

// A name that gives no size yields a media of 0 x 0 and no failure here, so a mistyped name shows
// up later in the page checks. The margins stay at PageMedia's defaults.
labelpage::PageMedia mediaNamed(const std::string& name) {
    const auto size = labelpage::mediaSizeOfName(name);
    labelpage::PageMedia media;
    media.name = name;
    media.width = size ? size->width : 0;
    media.height = size ? size->height : 0;
    return media;
}

// The label's bytes are the same two (ESC @) whatever the code or text, so a test that needs
// labels with differing 9-pin bytes sets them itself. barCodes keeps its default too.
PrinterLabel labelOf(const std::string& code, const std::string& text, LabelSymbology symbology, int size = 1) {
    PrinterLabel label;
    label.code = code;
    label.text = text;
    label.symbology = symbology;
    label.size = size;
    label.bytes = {0x1B, 0x40};
    return label;
}

// The typeface is read when the first label is made, once; a font that
// cannot be read refuses every label in its words.
TEST(LabelPageMaker, TheTypefaceIsReadWithTheFirstLabelOnly) {
    int reads = 0;
    // The reader counts its calls through a reference, so the counter is declared before the maker
    // that holds the lambda.
    const LaidOutPageMaker lazy([&reads] {
        ++reads;
        FontBytes font = readLabelFont();
        return LaidOutPageMaker::FontFile{std::move(font.bytes), std::move(font.problem)};
    });
    // Construction alone must not touch the font.
    EXPECT_EQ(reads, 0);
    const labelpage::PageMedia media = mediaNamed("oe_2x1-label_2x1in");
    for (int n = 0; n < 2; ++n)
        EXPECT_TRUE(lazy.makePage(labelOf("123", "", LabelSymbology::code39), media, {203, 203}).page);
    // Two labels were made above, so a second read would give 2 here.
    EXPECT_EQ(reads, 1);

    // No bytes but a problem: the refusal is that problem word for word, hence the exact
    // comparison below.
    const LaidOutPageMaker missing([] { return LaidOutPageMaker::FontFile{{}, "the font file is missing"}; });
    const labelpage::MadePage refused = missing.makePage(labelOf("123", "", LabelSymbology::code39), media, {203, 203});
    EXPECT_FALSE(refused.page);
    EXPECT_EQ(refused.refusal, "the font file is missing");
    // The opposite case: there are bytes and no problem, but three bytes are no font. The refusal
    // now comes from parsing the typeface, and just a part of it is matched.
    const LaidOutPageMaker garbled([] { return LaidOutPageMaker::FontFile{{1, 2, 3}, ""}; });
    EXPECT_NE(garbled.makePage(labelOf("123", "", LabelSymbology::code39), media, {203, 203})
                  .refusal.find("the labels' typeface cannot be read"),
              std::string::npos);
}

// Each name the setting takes is the name the label gives back.
TEST(LabelPageMaker, SymbologyNamesRoundTrip) {
    for (const char* name : {"auto", "code39", "ean13", "upca", "ean8", "code128", "qr"}) {
        const auto parsed = parseLabelSymbology(name);
        // Stops the test here, since the next line dereferences the result.
        ASSERT_TRUE(parsed) << name;
        EXPECT_EQ(labelSymbologyName(*parsed), name);
    }
}

TEST(LabelPageMaker, PagesOfTheStockOrTheCoresWords) {
    // One label and what must come of it. A row with refusalHas set expects no page, and its
    // noteHas is not looked at; the other rows expect a page, with the given note or with none.
    struct Row {
        const char* code;
        const char* text;  // code page 437
        LabelSymbology symbology;
        const char* media;
        int dpi;
        const char* refusalHas;  // empty: a page of the media's size is made
        const char* noteHas;     // empty: no note
    };
    // The refused EAN-13 differs from the first row in its last digit: 400638133393 weighs to 89,
    // so 1 completes it to 90 and 2 does not. The 36 characters of Code 39 make 38 with start and
    // stop, at least 493 narrow elements, more than the 406 dots of 2 inches at 203 dpi. The
    // literal with \x90 is split because the C after it would be read as another hex digit.
    const Row rows[] = {
        {"4006381333931", "1.95", LabelSymbology::automatic, "oe_2x1-label_2x1in", 203, "", ""},
        {"4006381333931", "", LabelSymbology::ean13, "oe_2x1-label_2x1in", 300, "", ""},
        {"A-17", "LAMP", LabelSymbology::code39, "oe_4x1-label_4x1in", 203, "", ""},
        {"2012345000011", "", LabelSymbology::code128, "oe_3x1-label_3x1in", 300, "", ""},
        {"123", "", LabelSymbology::qr, "oe_2x1-label_2x1in", 203, "", ""},
        // Letters beyond ASCII read back as themselves (code page 437's E acute).
        {"\x90"
         "CU",
         "", LabelSymbology::qr, "oe_2x1-label_2x1in", 203, "", ""},
        {"4006381333932", "", LabelSymbology::ean13, "oe_2x1-label_2x1in", 203, "its check digit is 2", ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "", LabelSymbology::code39, "oe_2x1-label_2x1in", 203,
         "the smallest common stock that takes it", ""},
        // Code page 437's pound sign reaches the typeface as U+00A3.
        {"123", "PRIX \x9C 1.95 LE KILO, LA BOITE DE DOUZE PIECES EN CARTON", LabelSymbology::code39,
         "oe_2x1-label_2x1in", 203, "", "printed as \"PRIX \xC2\xA3"},
    };
    for (const Row& row : rows) {
        const labelpage::PageMedia media = mediaNamed(row.media);
        const labelpage::MadePage made =
            maker().makePage(labelOf(row.code, row.text, row.symbology), media, {row.dpi, row.dpi});
        // Names the row in the failures below, as the loop gives them all the same place in the
        // source.
        SCOPED_TRACE(std::string(row.code) + " on " + row.media);
        // Tests the first character: an empty string starts with its terminator, which is false.
        if (*row.refusalHas) {
            EXPECT_FALSE(made.page);
            EXPECT_NE(made.refusal.find(row.refusalHas), std::string::npos) << made.refusal;
            continue;
        }
        // The page is dereferenced next, so a refusal must end the test here; its words are
        // printed to tell why.
        ASSERT_TRUE(made.page) << made.refusal;
        // The page covers the whole media at the row's resolution: 2 inches at 203 dpi are 406
        // dots.
        EXPECT_EQ(made.page->width(), labelpage::dotsOf(media.width, row.dpi));
        EXPECT_EQ(made.page->height(), labelpage::dotsOf(media.height, row.dpi));
        // The notes are joined, so a row's words may stand in whichever note holds them, and a row
        // that expects none fails on the first one.
        std::string notes;
        for (const std::string& note : made.notes) notes += note + "\n";
        if (*row.noteHas) {
            EXPECT_NE(notes.find(row.noteHas), std::string::npos) << notes;
        } else {
            EXPECT_EQ(notes, "");
        }
    }
}

TEST(LabelPageMaker, ASizeThatDoesNotFitFallsWithANote) {
    // Ten characters at size 5 are too wide for 2 inches, yet a smaller size fits, so the label is
    // made and not refused.
    const labelpage::MadePage made = maker().makePage(labelOf("ABC-123456", "", LabelSymbology::code39, 5),
                                                      mediaNamed("oe_2x1-label_2x1in"), {203, 203});
    ASSERT_TRUE(made.page) << made.refusal;
    ASSERT_FALSE(made.notes.empty());
    // rfind from position 0 can match at the very start alone, so this asks whether the note
    // begins with these words.
    EXPECT_EQ(made.notes.front().rfind("size 5 does not fit", 0), 0u) << made.notes.front();
}

// A 9-pin driver's 120 x 72 dpi: the label laid out across, every row of
// the page one of the square layout's, so the bars keep their widths.
TEST(LabelPageMaker, DotsDownThatDifferFromAcrossTakeRowsOfTheLayout) {
    const PrinterLabel label = labelOf("A-1", "", LabelSymbology::code39);
    const labelpage::PageMedia media = mediaNamed("oe_2x1-label_2x1in");
    // The same label on the same media at equal dots both ways is the reference: 240 x 120 dots,
    // from which the 72 rows of the other page must come.
    const labelpage::MadePage square = maker().makePage(label, media, {120, 120});
    const labelpage::MadePage tall = maker().makePage(label, media, {120, 72});
    ASSERT_TRUE(square.page && tall.page) << square.refusal << tall.refusal;
    EXPECT_EQ(tall.page->width(), 240);
    EXPECT_EQ(tall.page->height(), 72);
    // Copies a row's packed bytes, so two rows compare equal when their dots across are the same.
    auto rowOf = [](const labelpage::PageBitmap& page, int y) {
        return std::vector<uint8_t>(page.row(y), page.row(y) + page.bytesPerLine());
    };
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < square.page->height(); ++y) rows.push_back(rowOf(*square.page, y));
    int inked = 0;
    for (int y = 0; y < tall.page->height(); ++y) {
        const std::vector<uint8_t> row = rowOf(*tall.page, y);
        // A row blended from two neighbours, or bars scaled across, would match none of the 120
        // reference rows.
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << "row " << y;
        inked += std::any_of(row.begin(), row.end(), [](uint8_t b) { return b != 0; });
    }
    // A blank page could pass the row search, since blank rows may be found in the square layout
    // too; so some rows must carry ink.
    EXPECT_GT(inked, 0);
}

TEST(LabelPageMaker, LabelsWithoutBarCodesCarryTheirText) {
    PrinterLabel label = labelOf("123", "LAMP", LabelSymbology::automatic);
    // With bar codes off the label must still give a page that is not empty.
    label.barCodes = false;
    const labelpage::MadePage made = maker().makePage(label, mediaNamed("oe_2x1-label_2x1in"), {203, 203});
    ASSERT_TRUE(made.page) << made.refusal;
    bool ink = false;
    // Both loops stop at the first black dot, as one is enough.
    for (int y = 0; y < made.page->height() && !ink; ++y)
        for (int x = 0; x < made.page->width() && !ink; ++x) ink = made.page->black(x, y);
    EXPECT_TRUE(ink);
}

// On office paper the label is laid out on a label stock of its own, and
// the sheet holds as many of them as fit, each the same.
TEST(MadeLabelPages, SheetsAreTiledWithTheLabelsOwnStock) {
    labelpage::PageMedia letter = mediaNamed("na_letter_8.5x11in");
    letter.leftMargin = letter.rightMargin = letter.topMargin = letter.bottomMargin = 635;  // 1/4 in
    // The maker is passed by pointer and the shared one lives to the end of the run, so it
    // outlasts the pages.
    labelpage::MadeLabelPages pages(&maker(), letter, {300, 300});
    const labelpage::MadeLabel& made = pages.made(labelOf("4006381333931", "1.95", LabelSymbology::automatic));
    ASSERT_TRUE(made.label) << made.refusal;
    EXPECT_EQ(made.label->width(), 600);  // 2 x 1 in, the smallest common stock
    EXPECT_EQ(made.label->height(), 300);
    // Letter is 2550 x 3300 dots at 300 dpi, and the margins take 75 on each side. That leaves
    // 2400 / 600 = 4 across and 3150 / 300 = 10 down, the half label dropped.
    EXPECT_EQ(made.plan.across, 4);  // 8 in across
    EXPECT_EQ(made.plan.down, 10);   // 10.5 in down
    // Asks for 2 labels where the sheet holds 40, so the slots after the second must stay white.
    const labelpage::PageBitmap page = labelpage::drawLabelsPage(*made.label, made.plan, 2);
    EXPECT_EQ(page.width(), 2550);
    // The slots start at 75, 675 and 1275 dots: the left margin plus 0, 1 and 2 label widths. The
    // first two must match the label dot for dot, white included.
    for (int y = 0; y < made.label->height(); ++y) {
        for (int x = 0; x < made.label->width(); ++x) {
            const bool black = made.label->black(x, y);
            ASSERT_EQ(page.black(75 + x, 75 + y), black) << x << "," << y;
            ASSERT_EQ(page.black(675 + x, 75 + y), black) << x << "," << y;
            ASSERT_FALSE(page.black(1275 + x, 75 + y)) << "a third label on a page of two";
        }
    }
}

TEST(MadeLabelPages, EachDistinctLabelIsMadeOnce) {
    // Stands in front of the shared maker and counts the pages asked of it. The remaining
    // overrides just pass their calls on, so that the type is complete and behaves as the real
    // maker does.
    struct CountingMaker : labelpage::LabelPageMaker {
        // Mutable because makePage is const and still has to count.
        mutable int made = 0;
        labelpage::MadePage makePage(const PrinterLabel& label, const labelpage::PageMedia& media,
                                     labelpage::Resolution resolution) const override {
            ++made;
            return maker().makePage(label, media, resolution);
        }
        std::string encodeLabel(const labelpage::PageBitmap& page, labelpage::PrinterLanguage language) const override {
            return maker().encodeLabel(page, language);
        }
        labelpage::HostStatusWord hostStatusOf(std::string_view received) const override {
            return maker().hostStatusOf(received);
        }
        labelpage::StockWord resolutionOfIdentification(std::string_view received) const override {
            return maker().resolutionOfIdentification(received);
        }
        labelpage::StockWord printWidthOfConfiguration(std::string_view received) const override {
            return maker().printWidthOfConfiguration(received);
        }
        labelpage::LabelSizeWord labelSizeOfEpl2Configuration(std::string_view received) const override {
            return maker().labelSizeOfEpl2Configuration(received);
        }
        labelpage::DeviceLanguage languageOfDeviceId(std::string_view answer) const override {
            return maker().languageOfDeviceId(answer);
        }
    } counting;
    labelpage::MadeLabelPages pages(&counting, mediaNamed("oe_2x1-label_2x1in"), {203, 203});
    PrinterLabel first = labelOf("123", "", LabelSymbology::automatic);
    PrinterLabel other = first;
    other.bytes = {0x0A};  // the same label with other 9-pin bytes (the run's first, say)
    EXPECT_TRUE(pages.made(first).label);
    EXPECT_TRUE(pages.made(other).label);
    // The second request differed in its bytes alone, so it must be answered from the label
    // already made.
    EXPECT_EQ(counting.made, 1);
    // A new code is a new label and is made afresh.
    EXPECT_TRUE(pages.made(labelOf("124", "", LabelSymbology::automatic)).label);
    EXPECT_EQ(counting.made, 2);
    // With no maker at all, asking for a label gives none and must not fail in another way.
    labelpage::MadeLabelPages none(nullptr, mediaNamed("oe_2x1-label_2x1in"), {203, 203});
    EXPECT_FALSE(none.made(first).label);
}

// The seam of a USB printer's device ID (usblp's LPIOC_GET_DEVICE_ID answer,
// as the ioctl fills its buffer): the language the program drives it in.
TEST(LaidOutPageMaker, DeviceIdNamesTheLanguage) {
    using labelpage::PrinterLanguage;
    // The answer opens with its length, high byte first, and the length counts its own two bytes:
    // the first case has 31 characters, so it starts 0x00 0x21. The zeros at the end are the rest
    // of the buffer, which the parser must not take for text.
    const auto answered = [](std::string text) {
        const size_t length = text.size() + 2;
        std::string bytes{static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
        return bytes + text + std::string(64, '\0');
    };
    struct Case {
        std::string answer;
        std::optional<PrinterLanguage> language;
        std::string model;
    };
    // Covers short and long key names in differing orders, and ZPL chosen although EPL is listed
    // before it. A command set with neither language still gives its model. The last two carry no
    // usable length: 0, and 65535 with a few bytes behind it.
    const std::vector<Case> cases = {
        {answered("MFG:Acme;MDL:LP 2844-Z;CMD:ZPL;"), PrinterLanguage::zpl, "LP 2844-Z"},
        {answered("MANUFACTURER:Acme;COMMAND SET:EPL2,ESC/P;MODEL:TLP 2844;"), PrinterLanguage::epl2, "TLP 2844"},
        {answered("MFG:Acme;MDL:GK420d;CMD:EPL,ZPL;"), PrinterLanguage::zpl, "GK420d"},
        {answered("MFG:Acme;MDL:LX-300;CMD:ESCPL2,BDC;"), std::nullopt, "LX-300"},
        {std::string(1024, '\0'), std::nullopt, ""},
        {"\xff\xff garbage", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const labelpage::DeviceLanguage named = maker().languageOfDeviceId(c.answer);
        // Skips the two length bytes to print readable text, so a case's answer must have at least
        // two bytes.
        EXPECT_EQ(named.language, c.language) << c.answer.substr(2, 40);
        EXPECT_EQ(named.model, c.model) << c.answer.substr(2, 40);
    }
}

// The seam of a ZPL printer's word on its stock: each answer whole or not,
// and what it says, as the printer port reads them while they arrive.
TEST(LaidOutPageMaker, AZplPrintersWordOnItsStock) {
    const std::string identification = "\x02ZD421-300dpi,V84.20.18Z,12,8192KB\x03\r\n";
    const std::string configuration = "\x02  600                 PRINT WIDTH\r\n\x03\r\n";
    // Builds the three framed lines of a status answer, with the label length as the fourth field
    // of the first. The literals are split after \x02 because the digits that follow would be read
    // as part of the escape.
    const auto status = [](const char* length) {
        return std::string(
                   "\x02"
                   "030,0,0,") +
               length +
               ",000,0,0,0,000,0,0,0\x03\r\n\x02"
               "001,0,0,0,0,2,6,0,00000000,1,000\x03\r\n\x02"
               "1234,0\x03\r\n";
    };
    struct Case {
        const char* what;
        labelpage::StockWord word;
        bool whole;
        std::optional<int> value;
    };
    // The first cut keeps 20 characters, up to V84.20, so 300dpi is there but the closing \x03 is
    // not, and no value may be given yet. An answer can also be whole without a value, as with an
    // unknown head or a 300 that belongs to the label length. The status rows set whole themselves
    // and test the length alone.
    const Case cases[] = {
        {"~HI", maker().resolutionOfIdentification(identification), true, 300},
        {"~HI cut", maker().resolutionOfIdentification(identification.substr(0, 20)), false, std::nullopt},
        {"~HI of an unknown head", maker().resolutionOfIdentification("\x02X,V1,10,8KB\x03"), true, std::nullopt},
        {"^HH", maker().printWidthOfConfiguration(configuration), true, 600},
        {"^HH cut", maker().printWidthOfConfiguration(configuration.substr(0, 10)), false, std::nullopt},
        {"^HH without the width", maker().printWidthOfConfiguration("\x02  300 LABEL LENGTH\x03"), true, std::nullopt},
        {"~HS length", {true, maker().hostStatusOf(status("0300")).labelLengthDots}, true, 300},
        // A printer that does not know its labels' length says 0.
        {"~HS length 0", {true, maker().hostStatusOf(status("0000")).labelLengthDots}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.word.whole, c.whole);
        EXPECT_EQ(c.word.value, c.value);
    }
}

}  // namespace
}  // namespace tav::labelpages
