// The sample-set writer: the product list it accepts and refuses, and the
// files it writes, searched by their own routine in the sandbox.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helper/unicorn_far_caller.h"
#include "platform/headless/headless_platform.h"
#include "subsystems/posdb/product_database.h"
#include "subsystems/posdb/product_lookup.h"
#include "tools/mkdb/companion_set.h"
#include "tools/mkdb/product_list.h"

namespace tav {
namespace {

using companion::SlotCoding;
using mkdb::readProductList;

// Gives the whole message of the refusal, or an empty string when the list is accepted, so a test
// can search it for the problem it expects.
std::string problemsOf(const std::string& csv) {
    try {
        readProductList(csv);
    } catch (const mkdb::ProductListError& e) {
        return e.what();
    }
    return "";
}

TEST(ProductList, ReadsCodesDescriptionsAndPrices) {
    // Besides ordinary fields, this list has a byte order mark, a header, an empty line, both
    // kinds of line ending and a last line without one.
    const auto products = readProductList(
        "\xEF\xBB\xBF"
        "Code,Description,Price\r\n"
        "123,BRASS HINGE,195\r\n"
        "\n"
        "\"A,1\",\"SANDPAPER, \"\"FINE\"\"\",\r\n"
        "C7,CAF\xC3\x89 \xC2\xBD L,5\n"
        "~!,   LEADING,00012345");
    // The mark, the header and the empty line yield no product.
    ASSERT_EQ(products.size(), 4u);
    EXPECT_EQ(products[0].code, "123");
    EXPECT_EQ(products[0].description, "BRASS HINGE");
    EXPECT_EQ(products[0].priceCents, "195");
    EXPECT_EQ(products[0].line, 2);
    EXPECT_EQ(products[1].code, "A,1");
    EXPECT_EQ(products[1].description, "SANDPAPER, \"FINE\"");
    // An empty price is accepted and stays empty; it does not become 0.
    EXPECT_EQ(products[1].priceCents, "");
    // Each accented letter or fraction takes two bytes in UTF-8 and one here, so the length limits
    // of the files apply after this conversion.
    EXPECT_EQ(products[2].description, "CAF\x90 \xAB L");  // code page 437
    EXPECT_EQ(products[3].description, "   LEADING");
    // The price stays text, so its leading zeros survive, and eight digits are just within the
    // limit.
    EXPECT_EQ(products[3].priceCents, "00012345");
}

TEST(ProductList, RefusesWhatTheCompanionFilesCannotHold) {
    // `problem` is a part of the expected message, not the whole of it. Codes are judged by byte,
    // so an accented letter is reported by its first byte, 195, while descriptions are judged by
    // character.
    const struct {
        std::string csv;
        const char* problem;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQ,X,1", "line 1: product code \"ABCDEFGHIJKLMNOPQ\" is longer than 16 characters"},
        {"A B,X,1", "holds the byte 32"},
        {"A\tB,X,1", "holds the byte 9"},
        {"A\xC3\xA9,X,1", "holds the byte 195"},
        {"abc,X,1", "lower-case letters"},
        {",X,1", "the product code is empty"},
        {"A,X,1\nA,Y,2", "line 2: product code \"A\" is already on line 1"},
        {"A,ABCDEFGHIJKLMNOPQRSTUVWXYZ,1", "is longer than 25 characters"},
        {"A,\xE2\x82\xAC 5,1", "U+20AC, which code page 437 does not have"},
        {"A,X\x01Y,1", "U+0001, a control character"},
        // The arrow is the glyph of code page 437's 27 (ESC): never taken as that byte.
        {"A,X\xE2\x86\x90Y,1", "U+2190, which code page 437 does not have"},
        {"A,\xE9t\xE9,1", "is not valid UTF-8"},
        {"A,\xC0\xAF,1", "is not valid UTF-8"},
        {"A,X,1.95", "the price \"1.95\" must be the amount in cents, digits only"},
        {"A,X,-5", "digits only"},
        {"A,X,123456789", "has more than 8 digits"},
        {"A,X", "expected 3 fields"},
        {"A,X,1,2", "expected 3 fields"},
        {"\"A,X,1", "a quoted field is not closed"},
        // Strict CSV: a quote only opens a field, and only a comma follows its closing quote.
        {"ABC,de\"s,c\"x,100", "line 1: field 2 holds a quote but does not begin with one"},
        {"A,\"X\"Y,1", "line 1: text follows the closing quote of field 2"},
        {"A, \"X\",1", "line 1: field 2 holds a quote"},
        {"\"A\" ,X,1", "line 1: text follows the closing quote of field 1"},
        {"", "the list holds no products"},
        {"\n \n", "the list holds no products"},
        {"code,description,price\n", "the list holds its header line but no products"},
        {"A,X,1\n" + std::string(2000, 'x') + "\nB,Y,2", "line 2: the line is longer than 1024 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_NE(problemsOf(c.csv).find(c.problem), std::string::npos) << c.csv << " -> " << problemsOf(c.csv);
    // One bad line does not end the reading: both lines must be named in the same error.
    EXPECT_NE(problemsOf("A B,X,1\nC,X,1.5\n").find("line 1"), std::string::npos);
    EXPECT_NE(problemsOf("A B,X,1\nC,X,1.5\n").find("line 2"), std::string::npos);  // every problem is reported
}

TEST(ProductList, OutsideTextInMessagesIsEscaped) {
    // The literal is split after \x9b because the digits 3 and 1 would otherwise be read as part
    // of the hexadecimal escape. Alone, that byte cannot begin a UTF-8 character.
    const std::string problems = problemsOf(
        "A\x1b]0;owned\x07\x1b[2J,X,1\nB,\"\x9b"
        "31m\",1\n");
    EXPECT_NE(problems.find("line 1: product code \"A\\x1b]0;owned\\x07\\x1b[2J\" holds the byte 27"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("line 2: the description is not valid UTF-8"), std::string::npos) << problems;
    // Only printable ASCII and line breaks may remain, so a message shown on a terminal cannot
    // move the cursor or change the title. A byte of 128 or more fails whether char is signed or
    // not.
    for (char c : problems) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(static_cast<unsigned char>(c));
}

TEST(ProductList, AtMost11999ProductsAndNotOneLineMoreIsRead) {
    std::string csv;
    for (int i = 1; i <= 11999; ++i) {
        const std::string n = std::to_string(i);
        csv += "P" + n + ",X,1\n";
    }
    EXPECT_EQ(readProductList(csv).size(), 11999u);

    // The reader is fed directly here, to see that it stops asking for input as soon as the limit
    // is passed and not only at finish().
    mkdb::ProductListReader reader;
    reader.feed(csv);
    reader.feed("ONEMORE,X,1\n");
    EXPECT_FALSE(reader.wantsMore());
    // This line would be faulty in its code and price, but it comes after the stop, so it must add
    // no second problem.
    reader.feed("never,looked,at\n");
    try {
        reader.finish();
        ADD_FAILURE() << "12000 products accepted";
    } catch (const mkdb::ProductListError& e) {
        ASSERT_EQ(e.problems.size(), 1u);
        EXPECT_EQ(
            e.problems[0],
            "line 12000: the list holds more products than the 11999 a set can; the rest of the list was not read");
    }
}

TEST(ProductList, StopsAtTheTwentiethProblemAndCountsTheLinesLeft) {
    // Line 1 a product, then 100,000 copies of it, fed in pieces that split lines.
    std::string csv = "A,X,1\n";
    for (int i = 0; i < 100000; ++i) csv += "A,X,1\n";
    mkdb::ProductListReader reader;
    // Each line is 6 bytes and 4093 is 682 lines and one byte, so pieces end in the middle of
    // lines and the reader has to carry the rest over.
    for (size_t at = 0; at < csv.size(); at += 4093) reader.feed(std::string_view(csv).substr(at, 4093));
    try {
        reader.finish();
        ADD_FAILURE() << "duplicates accepted";
    } catch (const mkdb::ProductListError& e) {
        ASSERT_EQ(e.problems.size(), 21u);
        EXPECT_EQ(e.problems[19], "line 21: product code \"A\" is already on line 1");
        EXPECT_EQ(e.problems[20], "stopped after 20 problems; 99980 more lines were not checked");
    }
    // One line can hold several problems; still no more than 20 are told.
    std::string bad;
    for (int i = 0; i < 30; ++i) bad += "a b,\xff,1.5\n";
    const std::string problems = problemsOf(bad);
    EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 21) << problems;
    EXPECT_NE(problems.find("stopped after 20 problems; 23 more lines were not checked"), std::string::npos)
        << problems;
}

TEST(CompanionSet, FileLayout) {
    const auto products = readProductList("123,HINGE,195\nAB,,5\n");
    std::map<std::string, std::vector<uint8_t>> files;
    // Keyed by name, so a name written twice would make the count of six fail.
    for (auto& f : mkdb::buildCompanionSet(products, SlotCoding::plain)) files[f.name] = f.bytes;
    ASSERT_EQ(files.size(), 6u);
    const std::string database(files["DATABASE.QAR"].begin(), files["DATABASE.QAR"].end());
    // A record is 71 bytes with no separator: 25 of description padded on the right, 8 of price
    // padded on the left, 36 blanks and "0L". An empty description is simply 25 blanks.
    EXPECT_EQ(database, "HINGE" + std::string(20, ' ') + "     195" + std::string(36, ' ') + "0L" +
                            std::string(25, ' ') + "       5" + std::string(36, ' ') + "0L");
    for (const char* name : {"PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR"}) {
        // A 7-byte header precedes the data, with the data's length in bytes 5 and 6, low byte
        // first. The 64000 bytes are 4000 slots of 16, however few products there are.
        ASSERT_EQ(files[name].size(), 7u + 64000u) << name;
        EXPECT_EQ(files[name][0], 0xFD);
        EXPECT_EQ(files[name][5] | files[name][6] << 8, 64000);
    }
    // The first slot is skipped, so product n sits in slot n and a result of 0 is free to mean
    // "not found". Three files of 4000 slots less that one give the limit of 11999.
    EXPECT_EQ(std::string(files["PROCODE1.QAR"].begin() + 7 + 16, files["PROCODE1.QAR"].begin() + 7 + 48),
              "123             AB              ");
    for (const char* name : {"SYS11.MCH", "SYS12.MCH"}) {
        EXPECT_EQ(files[name][0], 0xFD) << name;
        EXPECT_EQ(files[name].size(), 7u + (files[name][5] | files[name][6] << 8)) << name;
        EXPECT_LE(files[name].size(), 7u + 256u) << name;
    }
}

// A set of 11,999 products written with each coding, loaded as the program
// loads it and searched by the routine that came with it.
class EverySlot : public ::testing::TestWithParam<SlotCoding> {};

TEST_P(EverySlot, TheSetsOwnRoutineFindsEveryIndexFile) {
    std::string csv;
    for (int i = 1; i <= 11999; ++i) {
        const std::string n = std::to_string(i);
        csv += "C" + n + ",ITEM " + n + "," + n + "\n";
    }
    HeadlessFileSystem files;
    for (auto& f : mkdb::buildCompanionSet(readProductList(csv), GetParam())) files.files[f.name] = f.bytes;
    UnicornFarCaller caller;
    // The tops are the last bytes of 640 KiB and 512 KiB. With the smaller one the third index
    // file plays no part in the search.
    for (uint32_t top : {655359u, 524287u}) {
        RealModeMemory memory;
        loadProductIndex(files, top, memory);
        auto record = files.openRecordFile("DATABASE.QAR");
        // Chosen around the joints between index files: slots up to 3999 are in the first, 4000 to
        // 7999 in the second, and from 8000 in the third.
        for (int n : {1, 2, 3999, 4000, 4001, 7999, 8000, 11998, 11999}) {
            const std::string number = std::to_string(n);
            const uint32_t found = findProductRecord(memory, caller, "C" + number);
            // Products of the third file count as not found under the smaller top; the first two
            // files must still work.
            const uint32_t expected = top == 524287 && n >= 8000 ? 0 : static_cast<uint32_t>(n);
            EXPECT_EQ(found, expected) << n << " with memory top " << top;
            std::string description = "ITEM " + std::to_string(n);
            description.resize(25, ' ');
            // A result of 0 names no record, so there is nothing to read in that case.
            if (found) {
                EXPECT_EQ(readProductRecord(*record, found).recordDescription, description);
            }
        }
        EXPECT_EQ(findProductRecord(memory, caller, "C0"), 0u);
        EXPECT_EQ(findProductRecord(memory, caller, "C12000"), 0u);
        // Slots are padded with blanks, so a trailing blank in the code makes no difference.
        EXPECT_EQ(findProductRecord(memory, caller, "C1 "), 1u);
    }
    // Nine numbers and three extra codes make 12 lookups for each of the two memory tops.
    EXPECT_EQ(caller.enginesBuilt(), 2 * 12);  // a fresh engine for every lookup
}

INSTANTIATE_TEST_SUITE_P(Codings, EverySlot, ::testing::Values(SlotCoding::plain, SlotCoding::alternate),
                         [](const auto& info) { return info.param == SlotCoding::plain ? "Plain" : "Alternate"; });

TEST(CompanionSet, ACodingsIndexIsUselessToTheOtherRoutine) {
    const auto products = readProductList("WIDGET,W,1\n");
    HeadlessFileSystem plainSet, alternateSet;
    for (auto& f : mkdb::buildCompanionSet(products, SlotCoding::plain)) plainSet.files[f.name] = f.bytes;
    for (auto& f : mkdb::buildCompanionSet(products, SlotCoding::alternate)) alternateSet.files[f.name] = f.bytes;
    // Only this file is exchanged; the index and SYS11.MCH keep the plain coding.
    plainSet.files["SYS12.MCH"] = alternateSet.files["SYS12.MCH"];  // the wrong routine for this index
    RealModeMemory memory;
    loadProductIndex(plainSet, 655359, memory);
    UnicornFarCaller caller;
    // The mismatch must end as "not found" and not as the number of some record.
    EXPECT_EQ(findProductRecord(memory, caller, "WIDGET"), 0u);
}

}  // namespace
}  // namespace tav
