// The list of tavomire-print: what a line gives (quoting, empty and missing
// fields, the header, code page 437, the entry screen's trimming) and the
// lines it refuses, each problem naming its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/print/label_list.h"

namespace tav::print {
namespace {

// Empty count and size fields take these.
constexpr RunDefaults defaults{3, 2, true};

// Holds the Code 39 table that reading a list needs to judge its codes. GoogleTest builds a new
// fixture for each test, so the table is loaded afresh every time and no test sees another's
// changes.
class LabelList : public ::testing::Test {
protected:
    LabelList() { table.loadCode39Table(); }

    // Reads a whole list in one call. A refused list throws, so in tests that expect labels a
    // refusal fails the test through the uncaught exception.
    std::vector<LabelLine> read(const std::string& csv, RunDefaults with = defaults) {
        return readLabelList(csv, with, table);
    }
    // Gives the refusal as text, or an empty string when the list is accepted. That makes an
    // accepted list fail a search for any problem text, and lets a test ask for acceptance by
    // comparing with "". Exceptions of other types are not caught and fail the test.
    std::string problemsOf(const std::string& csv, RunDefaults with = defaults) {
        try {
            read(csv, with);
        } catch (const LabelListError& e) {
            return e.what();
        }
        return "";
    }

    Code39Table table;
};

struct Accepted {
    const char* name;
    std::string csv;
    std::string code, text;
    int count, size, line;
};

TEST_F(LabelList, ReadsEachLineAsTheEntryScreenWouldTakeIt) {
    // The expected strings are the converted ones. The code loses spaces at both ends and becomes
    // upper case, while the text keeps its leading spaces and loses those at the end: "  1.95  "
    // gives "  1.95". Text is stored in code page 437, so the two UTF-8 bytes C3 89 come out as
    // the single byte 90.
    const Accepted cases[] = {
        {"CodeOnly", "123", "123", "", 3, 2, 1},
        {"CodeAndText", "123,1.95", "123", "1.95", 3, 2, 1},
        {"AllFields", "123,1.95,5,4", "123", "1.95", 5, 4, 1},
        {"EmptyCountAndSize", "123,1.95,,", "123", "1.95", 3, 2, 1},
        {"LeadingZeros", "123,,007,05", "123", "", 7, 5, 1},
        {"Quoted", "\"AB-7\",\"Soap, \"\"fine\"\"\",\"12\",\"1\"", "AB-7", "Soap, \"fine\"", 12, 1, 1},
        {"QuotedEmpty", "\"A\",\"\"", "A", "", 3, 2, 1},
        {"TrimmedAndUpperCase", "  ab c  ,  1.95  ", "AB C", "  1.95", 3, 2, 1},
        {"CodePage437", "C7,CAF\xC3\x89 \xC2\xBD", "C7", "CAF\x90 \xAB", 3, 2, 1},
        {"Header", "Code,Text,Count,Size\r\n123,X,1,1", "123", "X", 1, 1, 2},
        {"ShortHeader", "code,text\n123", "123", "", 3, 2, 2},
        {"ByteOrderMarkAndHeader",
         "\xEF\xBB\xBF"
         "code,text,count,size\n\n \n123",
         "123", "", 3, 2, 4},
        {"NoNewlineAtTheEnd", "\n9,X\r", "9", "X", 3, 2, 2},
        {"FiftyCharacters", std::string(50, 'A') + "," + std::string(50, 'x'), std::string(50, 'A'),
         std::string(50, 'x'), 3, 2, 1},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LabelLine> runs = read(c.csv);
        // Must be an ASSERT: the lines below read runs[0], which does not exist if the list came
        // back empty.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].code, c.code);
        EXPECT_EQ(runs[0].text, c.text);
        EXPECT_EQ(runs[0].count, c.count);
        EXPECT_EQ(runs[0].size, c.size);
        EXPECT_EQ(runs[0].line, c.line);
    }
}

TEST_F(LabelList, KeepsTheOrderAndTakesAHeaderOnlyOnTheFirstLine) {
    const std::vector<LabelLine> runs = read("A,1\ncode,text\nB,2,9\n");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].code, "A");
    EXPECT_EQ(runs[1].code, "CODE");
    EXPECT_EQ(runs[1].text, "text");
    EXPECT_EQ(runs[2].code, "B");
    EXPECT_EQ(runs[2].count, 9);
}

TEST_F(LabelList, RefusesWhatTheLabelProgramWouldNotPrint) {
    // Each problem is a part of the message, not all of it. Some rows include the line number to
    // check that it is right; others give just the wording that matters for the case.
    const struct {
        std::string csv;
        const char* problem;
    } cases[] = {
        {"A#1,X", "line 1: the code \"A#1\" holds \"#\", which Code 39 cannot encode"},
        {"x,\ny{", "line 2: the code \"y{\" holds \"{\""},
        {"CAF\xC3\x89", "holds U+00C9, which Code 39 cannot encode"},
        {"123,X,0", "line 1: the count \"0\" is not a number from 1 to 999"},
        {"123,X,1000,1", "the count \"1000\" is not a number"},
        {"123,X,-1", "the count \"-1\" is not a number"},
        {"123,X,1.5", "the count \"1.5\" is not a number"},
        {"123,X, 2", "the count \" 2\" is not a number"},
        {"123,X,1,0", "line 1: the size \"0\" is not a bar code size from 1 to 5"},
        {"123,X,1,6", "the size \"6\" is not a bar code size"},
        {std::string(51, 'A'), "is longer than 50 characters"},
        {"A," + std::string(51, 'x'), "line 1: the text \"xxxx"},
        {",X", "line 1: the code is empty"},
        {"   ,X", "line 1: the code is empty"},
        {"A,X,1,1,extra", "line 1: expected at most 4 fields (code,text,count,size), found 5"},
        {"\"A,X", "line 1: a quoted field is not closed"},
        {"A\"B,X", "line 1: field 1 holds a quote but does not begin with one"},
        {"\"A\"B,X", "line 1: text follows the closing quote of field 1"},
        {"A,\xE2\x82\xAC 5", "line 1: the text holds U+20AC, which code page 437 does not have"},
        {"A\tB,X", "line 1: the code holds U+0009, a control character"},
        {"A,\xFF", "line 1: the text is not valid UTF-8"},
        {"", "the list holds no labels"},
        {"\n \n", "the list holds no labels"},
        {"code,text,count,size\n", "the list holds its header line but no labels"},
        {"A\n" + std::string(2000, 'x') + "\nB", "line 2: the line is longer than 1024 bytes, longer than a label"},
    };
    for (const auto& c : cases)
        EXPECT_NE(problemsOf(c.csv).find(c.problem), std::string::npos) << c.csv << " -> " << problemsOf(c.csv);
}

// A product list of tavomire-mkdb would print its prices as counts: its
// header or a third field that can only be a price ends the reading with one
// message that names tavomire-mkdb; the lines after it are not read.
TEST_F(LabelList, RefusesAProductListAtItsFirstSign) {
    const struct {
        std::string csv;
        const char* sign;
    } cases[] = {
        {"Code,Description,Price\nA#,X,0\n", "line 1: this is a product list (the header code,description,price)"},
        {"123,HINGE,195\nW-7,WIDGET,1995\nA#,X,0\n", "line 2: this is a product list (the price \"1995\" in the third"},
        {"123,SOAP,$1.95\nA#,X,0\n", "line 1: this is a product list (the price \"$1.95\" in the third"},
        {"123,SOAP,12.50\nA#,X,0\n", "line 1: this is a product list (the price \"12.50\" in the third"},
    };
    for (const auto& c : cases) {
        const std::string problems = problemsOf(c.csv);
        // rfind with position 0 can match at the very start and nowhere else, so the sign has to
        // be the first thing reported.
        EXPECT_EQ(problems.rfind(c.sign, 0), 0u) << problems;
        EXPECT_NE(problems.find("): tavomire-mkdb reads product lists and writes product files, and tavomire-print "
                                "--database prints labels from product files; nothing after this line was read\n"),
                  std::string::npos)
            << problems;
        // One newline means one problem, as each problem ends with its own.
        EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1) << problems;
    }
    // A third field that a count can be is a count, and a header of the
    // product list's names counts only as the first line.
    EXPECT_EQ(problemsOf("123,HINGE,195\n"), "");
    EXPECT_EQ(problemsOf("A,X\ncode,description,price\n"),
              "line 2: the count \"price\" is not a number from 1 to 999\n");
}

TEST_F(LabelList, TellsEveryProblemOfALineAndOfEveryLine) {
    const std::string problems = problemsOf("A#,X,0,9\nGOOD\nB,\xFF\n");
    EXPECT_EQ(problems,
              "line 1: the code \"A#\" holds \"#\", which Code 39 cannot encode (--no-bar-codes prints labels "
              "without bar codes)\n"
              "line 1: the count \"0\" is not a number from 1 to 999\n"
              "line 1: the size \"9\" is not a bar code size from 1 to 5\n"
              "line 3: the text is not valid UTF-8\n");
}

TEST_F(LabelList, WithoutBarCodesAnyCharacterMayBePrinted) {
    // The false turns the bar code check off, so # and { pass here although Code 39 has neither.
    // The code is upper-cased all the same.
    const std::vector<LabelLine> runs = read("a#b{,X\n", RunDefaults{1, 1, false});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].code, "A#B{");
}

TEST_F(LabelList, StopsAtTheRunsOneInvocationPrints) {
    std::string csv;
    for (size_t i = 0; i < mostRuns; ++i) csv += "1\n";
    LabelListReader reader(defaults, table);
    reader.feed(csv);
    reader.feed("2\n");
    // The reader does not throw when the limit is passed. It says that it wants no more, so a
    // caller can stop feeding, and the error comes from finish.
    EXPECT_FALSE(reader.wantsMore());
    try {
        reader.finish();
        // Reached when finish returns normally; without it a reader that took the extra run would
        // pass the test.
        ADD_FAILURE() << "more runs accepted";
    } catch (const LabelListError& e) {
        ASSERT_EQ(e.problems.size(), 1u);
        EXPECT_EQ(e.problems[0],
                  "line 100001: the list holds more than the 100000 runs one invocation prints; the rest of the list "
                  "was not read");
    }
}

}  // namespace
}  // namespace tav::print
