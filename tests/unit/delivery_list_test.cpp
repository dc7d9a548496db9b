// The delivery list of tavomire-print --database: code,count,size with an
// optional header and the options' values for empty fields; codes as the
// database flow's product code prompt takes them; the lines it refuses, each
// problem naming its line.
#include "tools/print/delivery_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav::print {
namespace {

// Count 4, size 2 and bar codes on: the values that an empty or absent field takes in the
// expectations below.
constexpr RunDefaults defaults{4, 2, true};

// GoogleTest builds a new fixture for each test, so every test gets its own loaded table.
class DeliveryList : public ::testing::Test {
protected:
    DeliveryList() { table.loadCode39Table(); }

    // The text of the ListError that reading the list throws, or an empty string when the list is
    // accepted. Any other exception passes through and fails the test.
    std::string problemsOf(const std::string& csv, RunDefaults with = defaults) {
        try {
            readDeliveryList(csv, with, table);
        } catch (const csv::ListError& e) {
            return e.what();
        }
        return "";
    }

    Code39Table table;
};

TEST_F(DeliveryList, ReadsCodesCountsAndSizes) {
    const std::vector<LabelLine> runs = readDeliveryList(
        "\xEF\xBB\xBF"
        "Code,Count,Size\r\n widget-7 ,12,3\r\n\r\n\"A-1\",,\nB$2\nC%/+.9,7\n",
        defaults, table);
    ASSERT_EQ(runs.size(), 4u);
    const struct {
        const char* code;
        int count, size, line;
    } expected[] = {{"WIDGET-7", 12, 3, 2}, {"A-1", 4, 2, 4}, {"B$2", 4, 2, 5}, {"C%/+.9", 7, 2, 6}};
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].code, expected[i].code);
        EXPECT_EQ((std::vector{runs[i].count, runs[i].size, runs[i].line}),
                  (std::vector{expected[i].count, expected[i].size, expected[i].line}))
            << runs[i].code;
        // The text stays empty, as a delivery list has no field for it.
        EXPECT_EQ(runs[i].text, "");
    }
    // A header of two columns; the header's names later on are a code.
    EXPECT_EQ(readDeliveryList("code,count\nA\n", defaults, table).size(), 1u);
    // A header is recognised on the first line only. Further down, "code" is read as a product
    // code and "count" fails as its number.
    EXPECT_EQ(problemsOf("A\ncode,count\n"), "line 2: the count \"count\" is not a number from 1 to 999\n");
}

// Each problem is a part of the message, found by substring, so an entry may leave out the line
// number or the end of the wording. The order of checks shows in the three-field cases: a third
// field such as 1995 is reported as the price of a product list and not as a bad size, whereas 6
// with a count before it is a bad size.
TEST_F(DeliveryList, RefusesWhatTheDatabaseFlowWouldNotPrint) {
    const struct {
        std::string csv;
        const char* problem;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQ",
         "line 1: the code \"ABCDEFGHIJKLMNOPQ\" is longer than 16 characters, the most the "
         "product code prompt takes"},
        {"A B,1",
         "line 1: the code \"A B\" holds \" \", which the product code prompt does not take (it takes the "
         "characters ! to ~)"},
        {"CAF\xC3\x89", "the code \"CAF\\xc3\\x89\" holds U+00C9, which the product code prompt does not take"},
        {"A#1", "line 1: the code \"A#1\" holds \"#\", which Code 39 cannot encode"},
        {",1", "line 1: the code is empty"},
        {"A,0", "line 1: the count \"0\" is not a number from 1 to 999"},
        {"A,1000", "the count \"1000\" is not a number"},
        {"A,1,6", "line 1: the size \"6\" is not a bar code size from 1 to 5"},
        {"A,1,1,X",
         "line 1: expected at most 3 fields (code,count,size; the text line comes from the product), "
         "found 4"},
        {"code,description,price\nA,B,1\n", "line 1: this is a product list (the header code,description,price)"},
        {"A,1\nB,BOLT,1995\n", "line 2: this is a product list (the price \"1995\" in the third field)"},
        {"A,1\nB,BOLT,19\nC,1\n",
         "line 2: this is a product list (the description \"BOLT\" and the price \"19\" in the "
         "second and third fields)"},
        {"", "the list holds no codes"},
        {"code,count,size\n", "the list holds its header line but no codes"},
    };
    for (const auto& c : cases)
        EXPECT_NE(problemsOf(c.csv).find(c.problem), std::string::npos) << c.csv << " -> " << problemsOf(c.csv);
    // Without bar codes any code the prompt takes is good.
    EXPECT_EQ(problemsOf("A#1,1\n{}~!\n", {1, 1, false}), "");
}

// checkDeliveryCode returns its problems as a list instead of throwing, and fills the line passed
// in. The code is trimmed and capitalised as in a file, count and size come from the defaults, and
// the line number is 0 because there is no file line to name.
TEST_F(DeliveryList, TheCommandLinesCodeIsCheckedAlike) {
    LabelLine line;
    EXPECT_EQ(checkDeliveryCode(" f8500 ", defaults, table, line), std::vector<std::string>{});
    EXPECT_EQ((std::vector<std::string>{line.code}), (std::vector<std::string>{"F8500"}));
    EXPECT_EQ((std::vector{line.count, line.size, line.line}), (std::vector{4, 2, 0}));
    EXPECT_EQ(checkDeliveryCode("A B", defaults, table, line).size(), 1u);
}

}  // namespace
}  // namespace tav::print
