// The database flow of the whole program on companion sets written by the
// sample-set tool, with the search routine of each set run by the search
// helper: the program finds products through whatever slot coding the set's
// own routine reads, all lookups through one helper.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/sandboxed_far_caller.h"
#include "tests/support/program_harness.h"
#include "tools/mkdb/companion_set.h"
#include "tools/mkdb/product_list.h"

namespace tav {
namespace {

using companion::SlotCoding;

class DatabaseFlow : public ::testing::TestWithParam<SlotCoding> {
protected:
    test::ProgramHarness h;
    SandboxedFarCaller caller{SearchHelperOptions{{TAVOMIRE_SEARCH_HELPER}}};

    void SetUp() override {
        std::string csv = "123,BRASS HINGE,195\nWIDGET-7,WIDGET,1995\n";
        for (int i = 3; i <= 11999; ++i) {
            const std::string n = std::to_string(i);
            csv += "F" + n + ",FILLER " + n + ",1\n";
        }
        for (auto& f : mkdb::buildCompanionSet(mkdb::readProductList(csv), GetParam()))
            h.platform.filesDevice.files[f.name] = f.bytes;
        h.platform.setFarCaller(&caller);
        h.startAtMainMenu();
        h.type("u<Enter><Enter><Enter>");
        h.settle();
    }
};

TEST_P(DatabaseFlow, FindsPrintsAndFindsAgainAfterTheReload) {
    ASSERT_EQ(h.text(7, 3, 28), "ENTER OR SCAN PRODUCT CODE: ");
    h.type("widget-7<Enter>");
    h.settle();
    EXPECT_EQ(h.text(10, 3, 35), "WIDGET" + std::string(19, ' ') + "    $19.95");
    h.type("1<Enter>");
    h.settle();
    EXPECT_NE(h.printed().find("\x1b\x33\x1c"
                               "WIDGET" +
                               std::string(19, ' ') + "   $19.95\r\n"),
              std::string::npos);
    EXPECT_NE(h.printed().find("\x1b\x33\x4a"
                               "WIDGET-7\r\n"),
              std::string::npos);
    h.type("F11999<Enter>");  // after the reload, in the third index file
    h.settle();
    EXPECT_EQ(h.text(10, 3, 32), "FILLER 11999" + std::string(13, ' ') + "    .01");
    h.type("<Esc>NOSUCH<Enter>");
    h.settle();
    EXPECT_EQ(h.text(13, 16, 48), " RECORD DOES NOT EXIST - PRESS THE [Escape] KEY ");
    EXPECT_EQ(caller.helpersStarted(), 1);
}

INSTANTIATE_TEST_SUITE_P(Codings, DatabaseFlow, ::testing::Values(SlotCoding::plain, SlotCoding::alternate),
                         [](const auto& info) { return info.param == SlotCoding::plain ? "Plain" : "Alternate"; });

}  // namespace
}  // namespace tav
