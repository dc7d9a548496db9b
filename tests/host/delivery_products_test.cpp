// tavomire-print --database: the runs of a delivery given their products by
// the set's own routine in the emulator, as the database flow finds them:
// the text line of every text mode, the codes that name no product (at most
// 20 told), a product file cut short, two index files below the memory top
// of three, a routine that fails, and every lookup on the image as loaded.
#include "tools/print/delivery_products.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/program_error.h"
#include "helper/unicorn_far_caller.h"
#include "platform/headless/headless_platform.h"
#include "tools/mkdb/companion_set.h"
#include "tools/print/delivery_list.h"

namespace tav::print {
namespace {

using companion::SlotCoding;

// Record 1 WIDGET-7, 2 NUT (its status spoilt below), then fillers F3 to
// F8999, and record 9000 HINGE-2, whose description holds a quote.
std::string products() {
    std::string csv = "WIDGET-7,  WIDGET,1995\nNUT,NUT M4,5\n";
    for (int n = 3; n < 9000; ++n) {
        const std::string number = std::to_string(n);
        csv += "F" + number + ",FILLER " + number + ",0\n";
    }
    return csv + "HINGE-2,\"2\"\" HINGE\",150\n";
}

class DeliveryProducts : public ::testing::TestWithParam<SlotCoding> {
protected:
    DeliveryProducts() {
        table.loadCode39Table();
        for (auto& f : mkdb::buildCompanionSet(mkdb::readProductList(products()), GetParam()))
            files.files[f.name] = f.bytes;
        files.files["DATABASE.QAR"][71 + 69] = 'O';  // NUT: "OL", not "0L"
    }

    std::vector<LabelLine> delivery(const std::string& csv) { return readDeliveryList(csv, {1, 1, true}, table); }

    Code39Table table;
    HeadlessFileSystem files;
    UnicornFarCaller caller;
};

TEST_P(DeliveryProducts, EachTextModeGivesTheFlowsTextLine) {
    ProductSet set(files, 655359, caller);
    const struct {
        TextMode mode;
        std::string widget, filler;
    } cases[] = {
        {TextMode::noText, "", ""},
        {TextMode::descriptionOnly, "WIDGET" + std::string(17, ' '), "FILLER 8500" + std::string(14, ' ')},
        {TextMode::priceOnly, "$19.95", ".00"},
        {TextMode::descriptionAndPrice, "WIDGET" + std::string(17, ' ') + "   $19.95",
         "FILLER 8500" + std::string(14, ' ') + "   .00"},
    };
    for (const auto& c : cases) {
        std::vector<LabelLine> runs = delivery("code,count\nwidget-7,2\nF8500,,3\n");
        EXPECT_EQ(fillTextLines(runs, set, c.mode), std::vector<std::string>{});
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].text, c.widget);
        EXPECT_EQ(runs[1].text, c.filler);
        EXPECT_EQ((std::vector{runs[0].count, runs[0].size, runs[1].count, runs[1].size}), (std::vector{2, 1, 1, 3}));
        EXPECT_EQ(runs[0].found, ", record 1: description \"WIDGET" + std::string(17, ' ') + "\", price \"$19.95\"");
    }
}

TEST_P(DeliveryProducts, TheRecordAsListedEscapesAQuoteInItsDescription) {
    ProductSet set(files, 655359, caller);
    std::vector<LabelLine> runs = delivery("HINGE-2,1\n");
    EXPECT_EQ(fillTextLines(runs, set, TextMode::descriptionOnly), std::vector<std::string>{});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].found, ", record 9000: description \"2\\\" HINGE" + std::string(17, ' ') + "\", price \"$1.50\"");
}

TEST_P(DeliveryProducts, CodesThatNameNoProductAreToldWithTheirLines) {
    ProductSet set(files, 655359, caller);
    std::string csv = "NOSUCH,1\nNUT,1\nWIDGET-7,1\n";
    for (int n = 0; n < 22; ++n) (csv += 'X') += std::to_string(n) + "\n";
    std::vector<LabelLine> runs = delivery(csv);
    const std::vector<std::string> problems = fillTextLines(runs, set, TextMode::descriptionAndPrice);
    ASSERT_EQ(problems.size(), 21u);
    EXPECT_EQ(problems[0], "line 1: no product \"NOSUCH\" in the index (tavomire says RECORD DOES NOT EXIST)");
    EXPECT_EQ(problems[1],
              "line 2: the product \"NUT\", record 2, does not exist: its status is \"OL\", not \"0L\" (tavomire says "
              "RECORD DOES NOT EXIST)");
    EXPECT_EQ(problems[2], "line 4: no product \"X0\" in the index (tavomire says RECORD DOES NOT EXIST)");
    EXPECT_EQ(problems[19].substr(0, 24), "line 21: no product \"X17");
    EXPECT_EQ(problems[20], "and 4 more lines name no product to print");

    std::vector<LabelLine> one = {runs[0]};
    one[0].line = 0;  // the command line's run
    EXPECT_EQ(fillTextLines(one, set, TextMode::noText),
              std::vector<std::string>{"no product \"NOSUCH\" in the index (tavomire says RECORD DOES NOT EXIST)"});
}

TEST_P(DeliveryProducts, AProductFileCutShortIsTold) {
    files.files["DATABASE.QAR"].resize(71 * 8499 + 30);
    ProductSet set(files, 655359, caller);
    std::vector<LabelLine> runs = delivery("F8499\nF8500\nF8501\n");
    EXPECT_EQ(fillTextLines(runs, set, TextMode::noText),
              (std::vector<std::string>{"line 2: the product \"F8500\" is record 8500, but DATABASE.QAR ends inside "
                                        "it, after 30 of its 71 bytes (the product file is cut short)",
                                        "line 3: the product \"F8501\" is record 8501, but DATABASE.QAR ends before "
                                        "it (is the product file cut short?)"}));
}

TEST_P(DeliveryProducts, BelowTheMemoryTopOfThreeTheThirdIndexFileIsNeitherNeededNorSearched) {
    files.files.erase("PROCODE3.QAR");
    EXPECT_EQ(ProductSet::missingFiles(files, 655359), std::vector<std::string>{"PROCODE3.QAR"});
    EXPECT_EQ(ProductSet::missingFiles(files, 524287), std::vector<std::string>{});
    files.files.erase("SYS11.MCH");
    files.files.erase("DATABASE.QAR");
    EXPECT_EQ(ProductSet::missingFiles(files, 524287), (std::vector<std::string>{"DATABASE.QAR", "SYS11.MCH"}));
}

TEST_P(DeliveryProducts, TwoIndexFilesFindTheFirst7999Records) {
    ProductSet set(files, 524287, caller);
    std::vector<LabelLine> runs = delivery("F7999\nF8000\n");
    EXPECT_EQ(fillTextLines(runs, set, TextMode::descriptionOnly),
              std::vector<std::string>{"line 2: no product \"F8000\" in the index (tavomire says RECORD DOES NOT "
                                       "EXIST)"});
    EXPECT_EQ(runs[0].text, "FILLER 7999" + std::string(14, ' '));
}

INSTANTIATE_TEST_SUITE_P(Codings, DeliveryProducts, ::testing::Values(SlotCoding::plain, SlotCoding::alternate),
                         [](const auto& info) { return info.param == SlotCoding::plain ? "Plain" : "Alternate"; });

// A memory-image file at 5000h:FE00h holding `code`.
std::vector<uint8_t> routine(std::vector<uint8_t> code) {
    std::vector<uint8_t> image = {253, 0x00, 0x50, 0x00, 0xFE, static_cast<uint8_t>(code.size()), 0};
    std::copy(code.begin(), code.end(), std::back_inserter(image));
    return image;
}

TEST(DeliveryProductsRoutine, ARoutineThatFailsIsRaisedWithTheLineAndCode) {
    HeadlessFileSystem files;
    for (auto& f : mkdb::buildCompanionSet(mkdb::readProductList("A,B,1\n"), SlotCoding::plain))
        files.files[f.name] = f.bytes;
    files.files["SYS12.MCH"] = routine({0xEB, 0xFE});  // jmp $
    UnicornFarCaller caller(100000);
    ProductSet set(files, 655359, caller);
    Code39Table table;
    table.loadCode39Table();
    std::vector<LabelLine> runs = readDeliveryList("code,count\nA,2\n", {}, table);
    try {
        fillTextLines(runs, set, TextMode::noText);
        FAIL() << "the loop came back";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.errorNumber, err::illegalFunctionCall);
        EXPECT_EQ(std::string(e.what()).rfind("line 2: the code \"A\": companion routine stopped: ", 0), 0u)
            << e.what();
    }
}

// Every lookup meets the image as it was loaded: a routine that marks the
// index (here: it answers slot 1 the first time and then writes a byte that
// makes it answer nothing) answers every code alike.
TEST(DeliveryProductsRoutine, EveryLookupMeetsTheImageAsLoaded) {
    HeadlessFileSystem files;
    for (auto& f : mkdb::buildCompanionSet(mkdb::readProductList("A,ALPHA,1\n"), SlotCoding::plain))
        files.files[f.name] = f.bytes;
    // mov ax,6000h; mov ds,ax; cmp byte [20h],0AAh; je none; mov byte [20h],0AAh;
    // mov byte [1],60h; mov word [2],10h; retf; none: mov byte [1],0; retf
    files.files["SYS12.MCH"] = routine({0xB8, 0x00, 0x60, 0x8E, 0xD8, 0x80, 0x3E, 0x20, 0x00, 0xAA, 0x74, 0x11,
                                        0xC6, 0x06, 0x20, 0x00, 0xAA, 0xC6, 0x06, 0x01, 0x00, 0x60, 0xC7, 0x06,
                                        0x02, 0x00, 0x10, 0x00, 0xCB, 0xC6, 0x06, 0x01, 0x00, 0x00, 0xCB});
    UnicornFarCaller caller;
    ProductSet set(files, 655359, caller);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set.lookUp(i == 1 ? "B" : "A").recordNumber, 1u) << i;
}

}  // namespace
}  // namespace tav::print
