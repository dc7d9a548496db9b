// The database label flow through the headless platform: loading, the
// product code prompt, the lookup and its messages, the count, the print run
// and the reload of the companion files. The search routine is played by a
// stand-in that scans the index in the memory image as our routine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "screens/database/database_flow.h"
#include "screens/database/session_database.h"
#include "screens/session.h"
#include "screens/steps.h"
#include "subsystems/posdb/product_database.h"
#include "tests/support/key_script.h"
#include "tests/support/program_harness.h"
#include "tests/support/screen_attributes.h"

namespace tav {
namespace {

using test::alertAttr;
using test::normalAttr;

// Slots hold the code left-aligned and padded with spaces; the scan starts at
// slot 1 and stops at the byte 11 after a segment's last slot.
struct ScanningRoutine : FarCaller {
    // Counts far calls so that a Flow test can check that one entered code costs one search, and
    // that the reload after printing adds none.
    int calls = 0;
    void callFar(RealModeMemory& m, uint16_t segment, uint16_t offset) override {
        ++calls;
        EXPECT_EQ(segment, 0x5000);
        EXPECT_EQ(offset, 0xFE00);
        // The answer goes into bytes 1 to 3 of the segment that also holds the key, so it
        // overwrites part of the key. The key must be written afresh before the next call. A high
        // byte of 0 means no match; slot 3999 of the third file gives 80h and offset F9F0h.
        auto answer = [&](uint8_t high, uint16_t at) {
            m.write(0x60001, high);
            m.write(0x60002, at & 0xFF);
            m.write(0x60003, at >> 8);
        };
        // The first 16 bytes at 6000h:0000h hold the key itself. Starting there at offset 0 would
        // compare the key with itself and match at once, so the first segment starts at 16. The
        // other two start at 0, because their first slots are real ones: record 4000 is at
        // 7000h:0000h.
        for (uint32_t seg = 0x6000; seg <= 0x8000; seg += 0x1000) {
            for (uint32_t at = seg == 0x6000 ? 16 : 0; at < 0xFA00; at += 16) {
                const uint32_t slot = (seg << 4) + at;
                if (std::equal(m.data() + slot, m.data() + slot + 16, m.data() + 0x60000))
                    return answer(static_cast<uint8_t>(seg >> 8), static_cast<uint16_t>(at));
            }
            // FA00h is 64000, that is 4000 slots of 16 bytes, so this is the first byte after the
            // slots. With two index files the marker after the second one keeps the scan out of
            // 8000h.
            if (m.read((seg << 4) + 0xFA00) == 11) break;
        }
        answer(0, 0);
    }
};

// One product as it lies in the companion files. The record number, counted from 1, gives both its
// index slot and its place in the product file. The description must be 25 characters wide and the
// price 8: with 36 blanks and the 2 characters of status that makes the 71 bytes of a record.
struct StoredProduct {
    uint32_t record;
    std::string code, description, price, status = "0L";  // description and price as stored, full width
};

// Puts a 7-byte header before the data: the mark FDh, the segment, two zero bytes and the length,
// low bytes first. The length has 16 bits, so data must stay below 65536 bytes; an index of 64000
// bytes gets 00h FAh.
std::vector<uint8_t> image(uint16_t segment, std::vector<uint8_t> data) {
    const size_t n = data.size();
    data.insert(data.begin(),
                {0xFD, uint8_t(segment & 0xFF), uint8_t(segment >> 8), 0, 0, uint8_t(n & 0xFF), uint8_t(n >> 8)});
    return data;
}

// Builds the six companion files anew from the list and replaces those already there, so a second
// call switches the whole set. Record numbers must lie between 1 and 11999: a higher one has no
// index file, and 0 has no place in the product file.
void storeCompanionFiles(HeadlessFileSystem& fs, const std::vector<StoredProduct>& products) {
    std::vector<std::vector<uint8_t>> index(3, std::vector<uint8_t>(64000, ' '));
    std::string database;
    for (const StoredProduct& p : products) {
        std::string code = p.code;
        code.resize(16, ' ');
        // Record 4000 goes to slot 0 of the second file, and record 11999 to slot 3999 of the
        // third, at byte 63984. Slots without a product stay blank.
        std::copy(code.begin(), code.end(), index[p.record / 4000].begin() + 16 * (p.record % 4000));
        std::string record = p.description + p.price + std::string(36, ' ') + p.status;
        // Grows the file just far enough for this record and leaves zero bytes in the gaps, so
        // products may come in any order. A lower record number after a higher one doesn't shorten
        // the file.
        if (database.size() < 71 * p.record) database.resize(71 * p.record, '\0');
        // Slots count from 0 but the file starts with record 1, hence the minus one: record 2
        // starts at byte 71. The new text must be exactly 71 bytes long, or the records behind it
        // would shift.
        database.replace(71 * (p.record - 1), 71, record);
    }
    for (int i = 0; i < 3; ++i)
        fs.files["PROCODE" + std::to_string(i + 1) + ".QAR"] = image(uint16_t(0x6000 + 0x1000 * i), index[i]);
    // A single far return is enough as code, because the far call goes to ScanningRoutine and
    // these bytes are loaded but not run.
    fs.files["SYS11.MCH"] = image(0x5000, {0xCB});
    fs.files["SYS12.MCH"] = image(0x5000, {0xCB});
    // The product file gets no header, unlike the index and routine files: it is read as plain
    // records.
    fs.files["DATABASE.QAR"].assign(database.begin(), database.end());
}

// Also cuts a text that is longer than the width.
std::string pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// Each entry stands for a case: leading blanks in WIDGET, a blank price in FREE, and a status with
// a letter O or a small l in place of "0L" in the two GONE records. Records 4000 and 11999 are the
// first slot of the second index file and the last slot of the third.
const std::vector<StoredProduct> sampleProducts = {
    {1, "123", pad("BRASS HINGE", 25), "     195"},     {2, "WIDGET", pad("  WIDGET", 25), "    1995"},
    {3, "FREE", pad("GIFT", 25), std::string(8, ' ')},  {4, "OLETTER", pad("GONE", 25), "     100", "OL"},
    {5, "LOWERL", pad("GONE", 25), "     100", "0l"},   {4000, "FOURK", pad("SECOND FILE", 25), "      50"},
    {11999, "LAST", pad("THIRD FILE", 25), "       5"},
};

// Calls the steps directly on a session, without the program loop, so a test can set the request
// and options by hand and look at them afterwards.
class Lookup : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    Session session{platform};
    ScanningRoutine routine;

    void SetUp() override {
        platform.setFarCaller(&routine);
        session.kit.pen = {14, 1, 1};
        session.kit.applyPen();
        // The files must be in place before the database is opened, since opening reads them into
        // the memory image.
        storeCompanionFiles(platform.filesDevice, sampleProducts);
        openProductDatabase(session);
    }
    // true: found and shown; false: the box was shown and closed; nothing: still waiting.
    std::optional<bool> lookUp(const std::string& code, std::string_view keys = "") {
        session.request.productCode = code;
        test::typeKeys(platform.keyboardDevice, keys);
        // Running out of typed keys shows that the step still waits. The exception leaves the step
        // in the middle, so the box stays on the screen for the test to examine.
        try {
            return lookUpAndShowProduct(session);
        } catch (const HeadlessKeysExhausted&) {
            return std::nullopt;
        }
    }
    std::string row(int r, int c, int n) { return platform.screenDevice.text(r, c, n); }
    // One alert is four tones, so the number of tones divided by four is the number of alerts.
    size_t alerts() { return platform.speakerDevice.tones.size() / 4; }
};

// A set switched while the files were read (the version before and after
// differs): all files are read again, and the session holds the set as it
// stands after the switch.
TEST_F(Lookup, ASetSwitchedWhileItWasReadIsReadAgainWhole) {
    std::vector<std::string> versions = {"old", "new", "new", "new"};
    size_t asked = 0;
    // The files change at the moment the answer "new" is first given. The first pass has then read
    // the old set and sees the version go from "old" to "new"; the second sees "new" twice and is
    // kept. Later questions repeat the last entry.
    platform.filesDevice.setVersion = [&] {
        const std::string version = versions[std::min(asked++, versions.size() - 1)];
        if (version == "new")
            storeCompanionFiles(platform.filesDevice, {{1, "NEWCODE", pad("NEW SET", 25), "       1"}});
        return version;
    };
    // SetUp has already opened the database once; without this the count below would include that
    // load.
    platform.filesDevice.opened.clear();
    openProductDatabase(session);
    EXPECT_EQ(std::count(platform.filesDevice.opened.begin(), platform.filesDevice.opened.end(), "DATABASE.QAR"), 2);
    EXPECT_EQ(lookUp("NEWCODE"), std::optional<bool>(true));
    EXPECT_EQ(row(10, 3, 7), "NEW SET");
}

TEST_F(Lookup, ShowsDescriptionFourBlanksAndPriceOnRow10) {
    session.options.textMode = TextMode::descriptionAndPrice;
    ASSERT_EQ(lookUp("WIDGET"), true);
    // The two leading blanks of the stored description are dropped and not made up at the end, so
    // 23 characters remain of 25. With four blanks and the six of the price that makes 33.
    EXPECT_EQ(row(10, 3, 33), "WIDGET" + std::string(17, ' ') + "    $19.95");
    EXPECT_EQ(platform.screenDevice.cell(10, 3).attribute, normalAttr);
    // The label's text line has three blanks before the price where the screen has four.
    EXPECT_EQ(session.request.textLine, "WIDGET" + std::string(17, ' ') + "   $19.95");
}

TEST_F(Lookup, TextLineByTextMode) {
    const std::string description = "BRASS HINGE" + std::string(14, ' ');
    const struct {
        TextMode mode;
        std::string line;
    } cases[] = {{TextMode::noText, ""},
                 {TextMode::descriptionOnly, description},
                 {TextMode::priceOnly, "$1.95"},
                 {TextMode::descriptionAndPrice, description + "   $1.95"}};
    for (const auto& c : cases) {
        session.options.textMode = c.mode;
        ASSERT_EQ(lookUp("123"), true);
        EXPECT_EQ(session.request.textLine, c.line);
        // The mode changes the text line but not the screen, which shows description and price
        // each time.
        EXPECT_EQ(row(10, 3, 34), description + "    $1.95");
    }
}

TEST_F(Lookup, ProductsInEveryIndexFile) {
    ASSERT_EQ(lookUp("FOURK"), true);
    // A price below one dollar is shown without the dollar sign and without a leading zero.
    EXPECT_EQ(row(10, 3, 32), pad("SECOND FILE", 25) + "    .50");
    ASSERT_EQ(lookUp("LAST"), true);
    EXPECT_EQ(row(10, 3, 32), pad("THIRD FILE", 25) + "    .05");
    ASSERT_EQ(lookUp("FREE"), true);
    EXPECT_EQ(row(10, 3, 25 + 4 + 3), pad("GIFT", 25) + "    .00");
}

TEST_F(Lookup, ErasesTheFieldFrameAndKeepsTheCode) {
    ScreenKit& kit = session.kit;
    kit.drawBlinkingFieldBox(7, 32, 16);
    // The field covers columns 33 to 48 and its frame stands in columns 32 and 49. The six letters
    // start at 43 so that they end at 48, right-aligned as the prompt leaves them.
    kit.printHighlighted(7, 43, "WIDGET");
    ASSERT_EQ(lookUp("WIDGET"), true);
    EXPECT_EQ(row(6, 30, 20), std::string(20, ' '));
    EXPECT_EQ(row(8, 30, 20), std::string(20, ' '));
    EXPECT_EQ(row(7, 32, 1), " ");
    EXPECT_EQ(row(7, 49, 1), " ");
    EXPECT_EQ(row(7, 43, 6), "WIDGET");
    EXPECT_EQ(platform.screenDevice.cell(6, 32).attribute, normalAttr);
}

TEST_F(Lookup, MissingProductsShowTheBoxUntilEscape) {
    // The first code is in no index slot. The other two are found there, but their records don't
    // carry the status "0L", and they must look just as missing to the user.
    for (const char* code : {"NOSUCH", "OLETTER", "LOWERL"}) {
        platform.speakerDevice.tones.clear();
        session.options.textMode = TextMode::descriptionAndPrice;
        session.request.textLine = "before";
        ASSERT_EQ(lookUp(code, "<Enter>a<Up><Left><F1>"), std::nullopt) << code;
        // Five wrong keys, five alerts: opening the box makes no sound of its own.
        EXPECT_EQ(alerts(), 5u) << code;
        EXPECT_EQ(row(12, 15, 50), "\xDA" + std::string(48, '\xC4') + "\xBF");
        EXPECT_EQ(row(13, 15, 50), "\xB3 RECORD DOES NOT EXIST - PRESS THE [Escape] KEY \xB3");
        EXPECT_EQ(row(14, 15, 50), "\xC0" + std::string(48, '\xC4') + "\xD9");
        for (int c = 15; c <= 64; ++c) EXPECT_EQ(platform.screenDevice.cell(13, c).attribute, alertAttr);
        ASSERT_EQ(lookUp(code, "<Esc>"), false);  // a second lookup: the Escape closes it
    }
}

TEST_F(Lookup, ARecordPastTheEndOfTheProductFileDoesNotExist) {
    // Record 4000 takes bytes 283929 to 283999, so the cut leaves it one byte short. The index in
    // memory still finds FOURK and LAST; it is the length of the product file that makes them
    // missing.
    platform.filesDevice.files["DATABASE.QAR"].resize(71 * 4000 - 1);  // record 4000 lacks its last byte
    EXPECT_EQ(lookUp("WIDGET"), true);
    EXPECT_EQ(lookUp("FOURK", "<Esc>"), false);
    EXPECT_EQ(lookUp("LAST", "<Esc>"), false);
}

TEST_F(Lookup, EscapeClosesTheBoxAndTheNormalColoursReturn) {
    ASSERT_EQ(lookUp("NOSUCH", "x<Esc>"), false);
    EXPECT_EQ(alerts(), 1u);
    EXPECT_EQ(session.kit.currentAttribute(), normalAttr);
    EXPECT_EQ(session.request.textLine, "");
}

TEST_F(Lookup, TwoIndexFilesBelow550000) {
    // 524287 is the last address below 8000h:0000h, so there is no room for the third index
    // segment. Removing the third file as well shows that it isn't asked for.
    platform.processDevice.memoryTop = 524287;
    platform.filesDevice.files.erase("PROCODE3.QAR");
    session.closeAllFiles();
    openProductDatabase(session);
    EXPECT_EQ(lookUp("FOURK"), true);
    EXPECT_EQ(lookUp("LAST", "<Esc>"), false);
}

// ---- The whole flow ----

std::string labelTextLine(const std::string& printed, size_t which = 0) {
    // Each label starts with ESC 3 28 and its text line.
    size_t at = 0;
    // Finds the label numbered from 0 by passing over the marks before it. Stepping past the three
    // bytes of a mark keeps the next search from finding the same one again. "(none)" tells a test
    // that fewer labels were printed.
    for (size_t i = 0; i <= which; ++i) {
        at = printed.find("\x1b\x33\x1c", at);
        if (at == std::string::npos) return "(none)";
        at += 3;
    }
    return printed.substr(at, printed.find("\r\n", at) - at);
}

// Drives the whole program through typed keys, in contrast to Lookup, and judges it by the screen,
// the printed bytes and the files opened.
class Flow : public ::testing::Test {
protected:
    test::ProgramHarness h;
    ScanningRoutine routine;

    void SetUp() override {
        h.platform.setFarCaller(&routine);
        storeCompanionFiles(h.platform.filesDevice, sampleProducts);
    }
    // Starts the program, so a test that removes or spoils a file must do it before this call.
    void toCodePrompt() {
        h.startAtMainMenu();
        h.type("u<Enter><Enter><Enter>");  // the database item, descriptions, prices, size 1
        h.settle();
    }
    size_t opens(const std::string& name) {
        const auto& opened = h.platform.filesDevice.opened;
        return static_cast<size_t>(std::count(opened.begin(), opened.end(), name));
    }
    void expectEmptyPrompt() {
        EXPECT_EQ(h.text(7, 3, 28), "ENTER OR SCAN PRODUCT CODE: ");
        EXPECT_EQ(h.text(7, 33, 16), std::string(16, ' '));
        EXPECT_EQ(h.text(10, 2, 78), std::string(78, ' '));
    }
};

TEST_F(Flow, FoundProductPrintsItsLabelsAndEveryFileIsReloaded) {
    toCodePrompt();
    expectEmptyPrompt();
    EXPECT_EQ(opens("DATABASE.QAR"), 1u);
    EXPECT_EQ(h.platform.filesDevice.opened, (std::vector<std::string>{"DATABASE.QAR", "PROCODE1.QAR", "PROCODE2.QAR",
                                                                       "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH"}));
    // Typed in small letters on purpose: the index holds capitals, and the prompt shows and
    // searches for capitals.
    h.type("widget<Enter>");
    h.settle();
    EXPECT_EQ(h.text(7, 43, 6), "WIDGET");
    EXPECT_EQ(h.text(10, 3, 33), "WIDGET" + std::string(17, ' ') + "    $19.95");
    EXPECT_EQ(h.text(13, 3, 27), "NUMBER OF LABELS TO PRINT: ");
    h.type("2<Enter>");
    h.settle();
    const std::string line = "WIDGET" + std::string(17, ' ') + "   $19.95";
    EXPECT_EQ(labelTextLine(h.printed(), 0), line);
    EXPECT_EQ(labelTextLine(h.printed(), 1), line);
    EXPECT_EQ(labelTextLine(h.printed(), 2), "(none)");
    EXPECT_NE(h.printed().find("\x1b\x33\x4a"
                               "WIDGET\r\n"),
              std::string::npos);
    expectEmptyPrompt();
    // One opening at the start and one after the print run. The reload covers the whole set, not
    // just the product file.
    for (const char* name : {"DATABASE.QAR", "PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH"})
        EXPECT_EQ(opens(name), 2u) << name;
    EXPECT_EQ(routine.calls, 1);
}

TEST_F(Flow, ControlBytesOfARecordShowAsGlyphsAndPrintAsSpaces) {
    // ESC @ (reset), FF (form feed), ESC E (bold) and DEL in the description, ESC and NUL in the price.
    const std::string description = pad("A\033@B\014C\033E\177D", 25);
    // The length is given because the text contains a NUL: without it the string would end after
    // three characters and the record would be too short.
    const std::string price(
        "  \033\000"
        "1995",
        8);
    std::vector<StoredProduct> products = sampleProducts;
    products.push_back({6, "HIDDEN", description, price});
    storeCompanionFiles(h.platform.filesDevice, products);
    toCodePrompt();
    h.type("HIDDEN<Enter>");
    h.settle();
    // The screen keeps the control bytes as they are: 25 characters, four blanks, the dollar sign
    // and seven bytes of price make 37.
    EXPECT_EQ(h.text(10, 3, 37), description + "    $" + std::string("\033\00019.95", 7));
    h.type("1<Enter>");
    h.settle();
    // On paper each control byte becomes one space, so the line keeps its width and no command
    // from a record reaches the printer.
    EXPECT_EQ(labelTextLine(h.printed()), pad("A @B C E D", 25) + "   $  19.95");
}

TEST_F(Flow, CancelledCountAndMissingRecordReloadNothing) {
    toCodePrompt();
    h.type("123<Enter><Esc>");  // found; Escape on the empty count
    h.settle();
    expectEmptyPrompt();
    h.type("NOSUCH<Enter>");
    h.settle();
    EXPECT_EQ(h.text(13, 17, 21), "RECORD DOES NOT EXIST");
    h.type("<Enter><Esc>");
    h.settle();
    expectEmptyPrompt();
    EXPECT_EQ(h.text(13, 2, 78), std::string(78, ' '));
    EXPECT_EQ(opens("DATABASE.QAR"), 1u);
    EXPECT_EQ(opens("SYS12.MCH"), 1u);
    EXPECT_TRUE(h.printed().empty());
    // Enter on the empty count prints, where Escape gave up. The reload that follows shows that it
    // is the print run that causes it.
    h.type("123<Enter><Enter>");
    h.settle();
    EXPECT_EQ(labelTextLine(h.printed()), "BRASS HINGE" + std::string(14, ' ') + "   $1.95");
    EXPECT_EQ(opens("DATABASE.QAR"), 2u);
}

TEST_F(Flow, EscapeOnTheEmptyPromptLeadsToTheMainMenu) {
    toCodePrompt();
    h.type("AB<Esc><Esc>");
    h.settle();
    EXPECT_EQ(h.text(10, 5, 13), "Create Labels");
    EXPECT_EQ(h.text(7, 18, 48), "Press the [Escape] key to change your selection.");
    EXPECT_EQ(h.text(22, 2, 78), std::string(78, ' '));
}

TEST_F(Flow, AMissingProductFileIsCreatedEmpty) {
    h.platform.filesDevice.files.erase("DATABASE.QAR");
    toCodePrompt();
    expectEmptyPrompt();
    ASSERT_TRUE(h.platform.filesDevice.files.count("DATABASE.QAR"));
    EXPECT_TRUE(h.platform.filesDevice.files["DATABASE.QAR"].empty());
    // Code 123 is still in the index, so the search succeeds, but record 1 lies past the end of
    // the empty file.
    h.type("123<Enter>");
    h.settle();
    EXPECT_EQ(h.text(13, 17, 21), "RECORD DOES NOT EXIST");
}

// Leaves row 16 to the caller, because its text depends on whether a restart has already failed.
void expectFilesNotFoundScreen(test::ProgramHarness& h) {
    EXPECT_EQ(h.text(5, 15, 50), "\xDA" + std::string(48, '\xC4') + "\xBF");
    EXPECT_EQ(h.text(6, 15, 50), "\xB3                FILES NOT FOUND!                \xB3");
    EXPECT_EQ(h.text(7, 15, 50), "\xB3" + std::string(48, ' ') + "\xB3");
    EXPECT_EQ(h.text(8, 16, 48), "    The Bar Code label printing program must be ");
    EXPECT_EQ(h.text(9, 16, 48), "located on the same disk and directory as your  ");
    EXPECT_EQ(h.text(10, 16, 48), "QARNO files to use the QARNO Database function. ");
    EXPECT_EQ(h.text(11, 15, 50), "\xC0" + std::string(48, '\xC4') + "\xD9");
    EXPECT_EQ(h.text(14, 33, 13), "Press Any Key");
    EXPECT_EQ(h.cell(14, 33).attribute, alertAttr);
    EXPECT_EQ(h.cell(8, 16).attribute, alertAttr);
    EXPECT_EQ(h.text(1, 1, 80), std::string(80, ' '));  // the frame is gone too
    EXPECT_EQ(h.text(25, 1, 80), std::string(80, ' '));
}

TEST_F(Flow, MissingIndexFileLeadsToTheMissingFilesScreenAndAKeyRestarts) {
    h.platform.filesDevice.files.erase("PROCODE1.QAR");
    toCodePrompt();
    expectFilesNotFoundScreen(h);
    EXPECT_EQ(h.restarts(), 0);
    h.type("<F10>");
    h.settle();
    EXPECT_EQ(h.restarts(), 1);
    EXPECT_FALSE(h.ended());
    // Loading stops at the first missing file, so the next index file isn't opened.
    EXPECT_EQ(opens("PROCODE2.QAR"), 0u);
}

TEST_F(Flow, AFailedRestartComesBackAndEscapeThenEndsTheProgram) {
    // The last file in the loading order: the screen must also come when the other five were read.
    h.platform.filesDevice.files.erase("SYS12.MCH");
    h.platform.processDevice.restartFails = true;
    toCodePrompt();
    expectFilesNotFoundScreen(h);
    EXPECT_EQ(h.text(16, 16, 48), std::string(48, ' '));
    h.type("<Esc>");  // the first time Escape restarts as any key does
    h.settle();
    ASSERT_FALSE(h.ended());
    expectFilesNotFoundScreen(h);
    EXPECT_EQ(h.text(16, 16, 48), " The restart failed: [Escape] ends the program. ");
    h.type("x");  // tries again
    h.settle();
    ASSERT_FALSE(h.ended());
    h.type("<Esc>");
    h.settle();
    ASSERT_TRUE(h.ended());
    EXPECT_EQ(h.exitStatus(), 1);
    ASSERT_FALSE(h.exitReport().empty());
    // A failed restart isn't counted, so the number stays 0 after two attempts.
    EXPECT_EQ(h.restarts(), 0);
}

TEST_F(Flow, ABadMarkEndsTheProgramOnTheErrorScreen) {
    // Spoils the FDh mark at the start of the header. A file that is there but damaged ends the
    // program with an error, while a missing one leads to the screen that offers a restart.
    h.platform.filesDevice.files["PROCODE2.QAR"][0] = 0xFE;
    toCodePrompt();
    ASSERT_TRUE(h.ended());
    EXPECT_NE(h.exitStatus(), 0);
    EXPECT_EQ(h.text(6, 12, 57), "->   ->   ->   ->  PROGRAM TERMINATING  <-   <-   <-   <-");
    EXPECT_EQ(h.text(8, 32, 12), "Error #: 54 ");
    // Row 10 of the error screen shows the step in which the failure happened.
    EXPECT_EQ(h.text(10, 35, 5), " 100 ");
}

}  // namespace
}  // namespace tav
