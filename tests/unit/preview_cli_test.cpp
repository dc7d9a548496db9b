// The preview program's command line: what it writes, and how it refuses
// bad input and unusable output (a message naming the problem, non-zero exit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"
#include "tests/unit/preview_label_stream.h"
#include "tools/preview/preview_run.h"

namespace tav::preview {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Runs the preview in-process through runPreview and judges it by its exit status, the text on its
// two streams and the files it leaves in a temporary folder. A test writes its input with file(),
// names outputs with path() and passes both to run(), which stores the two texts for the
// assertions that follow. The refusal cases at the end reuse this fixture through a parameterised
// subclass, so they share the same folder and captured text.
class PreviewCli : public testing::Test {
protected:
    // A subclass with its own SetUp must still call this one, or dir stays empty and path() yields
    // names relative to the working directory.
    void SetUp() override { dir = folder.path(); }

    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        // Binary mode keeps CR, LF and zero bytes as given. The unnamed stream closes at the end
        // of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Both texts are replaced on each call, so assertions about one run must come before the next.
    int run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runPreview(args, out, err);
        outText = out.str();
        errText = err.str();
        return status;
    }

    // GoogleTest builds a new fixture object for each test, so a test that lists the folder finds
    // only files from its own runs.
    test::TemporaryFolder folder{"preview_cli_"};
    fs::path dir;
    std::string outText, errText;
};

// One size-1 label of code 1 with an empty text line.
std::string oneLabel() {
    const testingLabels::Bytes run = testingLabels::labelRun("1", "", 1, 1);
    return std::string(run.begin(), run.end());
}

TEST_F(PreviewCli, HelpDescribesTheUsage) {
    EXPECT_EQ(run({"--help"}), exitDone);
    EXPECT_NE(outText.find("Usage: tavomire-preview [OPTIONS] INPUT OUTPUT"), std::string::npos);
    EXPECT_NE(outText.find("--check"), std::string::npos);
}

TEST_F(PreviewCli, WritesPngPagesAndPdfAndChecksTheBarCodes) {
    std::string stream;
    for (int i = 0; i < 3; ++i) stream += oneLabel();
    const std::string input = file("LPT1.PRN", stream);

    // Two labels fit a 2-inch page, so the third goes to page 2. Bar code numbers run on across
    // pages, and each page's "wrote" line comes before its bar codes.
    EXPECT_EQ(run({"--page-length", "2", "--check", input, path("labels.png")}), exitDone) << errText;
    EXPECT_EQ(outText, "wrote " + path("labels-001.png") +
                           "\nbar code 1 (page 1): \"1\"\nbar code 2 (page 1): \"1\"\n" + "wrote " +
                           path("labels-002.png") + "\nbar code 3 (page 2): \"1\"\n");
    EXPECT_TRUE(fs::exists(path("labels-001.png")) && fs::exists(path("labels-002.png")));
    // With more than one page the given name serves only as a pattern for the numbered names; a
    // single page would keep it unchanged.
    EXPECT_FALSE(fs::exists(path("labels.png")));

    EXPECT_EQ(run({"--page-length=2", input, path("labels.pdf")}), exitDone) << errText;
    std::ifstream pdf(path("labels.pdf"), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(pdf), {}};
    // A reverse search from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
    size_t pages = 0;
    // The space after "/Page" keeps the "/Type /Pages" tree node out of the count.
    for (size_t at = text.find("/Type /Page "); at != std::string::npos; at = text.find("/Type /Page ", at + 1)) {
        ++pages;
    }
    EXPECT_EQ(pages, 2u);
}

TEST_F(PreviewCli, PageFilesOfALongStreamSortInPageOrder) {
    std::string stream;
    for (int i = 0; i < 100; ++i) stream += oneLabel();
    const std::string input = file("LPT1.PRN", stream);
    // One label a page.
    ASSERT_EQ(run({"--dpi", "72", "--page-length", "1.25", "--top-margin", "0.1", input, path("labels.png")}), exitDone)
        << errText;
    std::vector<std::string> written;
    // The condition adds an empty string before each read, so the read that fails at the end
    // leaves one too many: 100 lines give 101 entries until pop_back drops the last.
    for (std::istringstream lines(outText); std::getline(lines, written.emplace_back());) {}
    written.pop_back();
    ASSERT_EQ(written.size(), 100u);
    EXPECT_EQ(written.front(), "wrote " + path("labels-001.png"));
    EXPECT_EQ(written.back(), "wrote " + path("labels-100.png"));
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".png") listed.push_back("wrote " + entry.path().string());
    }
    // Directory order is unspecified, hence the sort. Equality with the printed order then shows
    // that sorting by name gives page order, and that no other PNG was left.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, written);
}

TEST_F(PreviewCli, OptionsTakeTheirValueEitherWayAndDoubleDashEndsThem) {
    const std::string input = file("LPT1.PRN", oneLabel());
    ASSERT_EQ(run({"--dpi", "150", input, path("a.png")}), exitDone) << errText;
    ASSERT_EQ(run({input, "--dpi=150", path("b.png")}), exitDone) << errText;
    std::ifstream a(path("a.png"), std::ios::binary), b(path("b.png"), std::ios::binary);
    // Equal bytes show that both spellings set the same resolution, and that an option may also
    // stand between the operands.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
    // After "--" a word is an operand even when it looks like an option.
    EXPECT_EQ(run({"--check", "--", "--help"}), exitUsage);
    EXPECT_EQ(errText, "tavomire-preview: cannot read --help: No such file or directory\n");
}

// Output that cannot be written fails the run, and a device is never removed.
TEST_F(PreviewCli, OutputThatCannotBeWrittenIsAnError) {
    const std::string input = file("LPT1.PRN", oneLabel());
    for (const char* name : {"full.png", "full.pdf"}) {
        SCOPED_TRACE(name);
        // /dev/full can be opened but fails writes with "no space left", so the error arises while
        // writing and not on opening.
        fs::create_symlink("/dev/full", path(name));
        EXPECT_EQ(run({input, path(name)}), exitFailed);
        EXPECT_EQ(errText, "tavomire-preview: cannot write " + path(name) + ": No space left on device\n");
        EXPECT_EQ(outText, "");
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// The count bytes 0x15 and 0 announce 21 columns, matching the 21 bytes after them. The zero is
// added as a one-character string because a plain literal would end there.
TEST_F(PreviewCli, CheckFailsWhenABarCodeCannotBeRead) {
    // A lone start character: bars that carry no data.
    const std::string star =
        "\x1b*\x01\x15" + std::string(1, '\0') + "\xFF\0\0\0\0\xFF\0\0\xFF\xFF\xFF\0\0\xFF\xFF\xFF\0\0\xFF\0\0"s;
    // The literal is split because a hex escape takes in every hex digit after it: "\x1b3" would
    // be one escape, not ESC and '3'.
    std::string stream =
        "\x1b"
        "3\x16";
    for (int i = 0; i < 5; ++i) stream += star + "\r\n";
    EXPECT_EQ(run({"--check", file("star.prn", stream)}), exitUnreadableSymbol);
    EXPECT_EQ(outText, "bar code 1 (page 1): not readable\n1 of 1 bar codes cannot be read\n");
}

// A quiet zone on the paper too short for a scanner is a warning; the code
// still reads.
TEST_F(PreviewCli, CheckWarnsOfAShortQuietZone) {
    const std::string input = file("LPT1.PRN", oneLabel());
    // Ink starts about 0.01 inches left of the margin, half a dot, so a margin of 0.05 leaves
    // 0.04. The warning goes to the error stream and the status stays exitDone.
    EXPECT_EQ(run({"--check", "--left-margin", "0.05", input}), exitDone);
    EXPECT_EQ(outText, "bar code 1 (page 1): \"1\"\n");
    EXPECT_EQ(errText,
              "tavomire-preview: warning: bar code 1 (page 1): the quiet zone left of it is 0.04 inches on the paper, "
              "less than 10 narrow elements (0.11 inches); a scanner may not find where it begins and ends\n");
    EXPECT_EQ(run({"--check", input}), exitDone);
    EXPECT_EQ(errText, "");
}

// Ink past the bound on page 2: the run fails before any page file is
// written, and the PDF begun with page 1 is removed.
TEST_F(PreviewCli, TooMuchInkOnAPageFailsAndLeavesNoFile) {
    // Ten feeds of 255/216 inch move the paper about 11.8 inches, past the end of page 1.
    std::string stream = oneLabel() + "\x1b" + "3" + std::string(1, '\xff') + "\n\n\n\n\n\n\n\n\n\n";
    // The count is low byte first: 0xa0 + 0x0f * 256 = 160 + 3840 = 4000.
    std::string strip = "\x1b*\x01\xa0\x0f";  // 4000 columns alternating between all pins and none
    for (int i = 0; i < 2000; ++i) strip += "\xff"s + '\0';
    // CR without LF returns to the same line, so 300 strips of 2000 inked columns pile up there:
    // 600000, above the limit of 524288.
    for (int i = 0; i < 300; ++i) stream += strip + "\r";
    const std::string input = file("LPT1.PRN", stream);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{input, path("labels.png")}, {input, path("labels.pdf")}, {"--check", input}}) {
        SCOPED_TRACE(args.back());
        EXPECT_EQ(run(args), exitFailed);
        EXPECT_EQ(errText, "tavomire-preview: " + input +
                               ": page 2 holds more ink than the preview draws at once (more than 524288 dots and bar "
                               "pieces, as from lines printed over and over); no output file is written\n");
        // Listing the whole folder also catches numbered pages such as labels-001.png, which a
        // check of the given name would miss.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{input});
    }
}

struct Refusal {
    const char* name;
    std::string input;  // stream bytes; empty: no input file at all
    const char* output;
    int status;
    const char* message;  // after "tavomire-preview: "
    bool outputIsDirectory = false;
};

// GoogleTest calls this to print a parameter; without it a failure would show the struct's raw
// bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class PreviewCliRefuses : public PreviewCli, public testing::WithParamInterface<Refusal> {};

TEST_P(PreviewCliRefuses, WithAClearMessage) {
    const Refusal& r = GetParam();
    const std::string input = r.input.empty() ? path("missing.prn") : file("in.prn", r.input);
    std::string message = r.message;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"IN", input}, {"DIR", dir.string()}}) {
        // Puts the run's real paths into the expected text: "IN: offset 4" becomes the full path
        // of in.prn followed by ": offset 4".
        for (size_t at; (at = message.find(from)) != std::string::npos;) message.replace(at, from.size(), to);
    }
    const std::string output = path(r.output);
    if (r.outputIsDirectory) fs::create_directory(output);
    EXPECT_EQ(run({input, output}), r.status);
    EXPECT_EQ(errText.rfind("tavomire-preview: " + message, 0), 0u) << errText;
    // A directory may remain, since the shelf.png case creates one itself; a file may not.
    EXPECT_FALSE(fs::exists(output) && !fs::is_directory(output));
}

// Bad input or arguments give exitUsage, an unusable output exitFailed. Offsets count from 0 to
// the ESC byte: "AB\r\n" fills 0 to 3, so the graphics command is at 4. The s suffix keeps the
// zero byte in that stream. Names become part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    All, PreviewCliRefuses,
    testing::Values(Refusal{"missing_input", "", "out.png", exitUsage, "cannot read IN: No such file or directory"},
                    Refusal{"truncated_graphics", "AB\r\n\x1b*\x01\x69\x00\xFF\xFF"s, "out.png", exitUsage,
                            "IN: offset 4: the stream ends inside ESC * 1: 105 column bytes announced, 2 present"},
                    Refusal{"unknown_escape", "AB\x1b@"s, "out.pdf", exitUsage,
                            "IN: offset 2: unknown printer command ESC '@' (64)"},
                    Refusal{"output_in_missing_directory", "AB", "nowhere/out.png", exitFailed,
                            "cannot write DIR/nowhere/out.png: No such file or directory"},
                    Refusal{"output_is_a_directory", "AB", "shelf.png", exitFailed,
                            "cannot write DIR/shelf.png: Is a directory", true},
                    Refusal{"pdf_in_missing_directory", "AB", "nowhere/out.pdf", exitFailed,
                            "cannot write DIR/nowhere/out.pdf: No such file or directory"},
                    Refusal{"unknown_output_type", "AB", "out.jpg", exitUsage, "OUTPUT must end in .png or .pdf"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(PreviewCli, RefusesBadCommandLines) {
    // None of these files exists, yet the error must point to --help, which the plain "cannot
    // read" message does not do: arguments are judged before the input is opened. The last case
    // combines a page length and a top margin that are refused together.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"in.prn"},
                                                 {"--dpi", "20", "a.prn", "b.png"},
                                                 {"--dpi"},
                                                 {"--paper-width=wide", "a.prn", "b.png"},
                                                 {"--colour", "a.prn", "b.png"},
                                                 {"a.prn", "b.png", "c.png"},
                                                 {"--dpi=", "a.prn", "b.png"},
                                                 {"--", "--check", "a.prn"},
                                                 {"-x", "a.prn", "b.png"},
                                                 {"--page-length", "1", "--top-margin", "0.5", "a", "b.png"}}) {
        EXPECT_EQ(run(args), exitUsage) << testing::PrintToString(args);
        EXPECT_EQ(errText.rfind("tavomire-preview: ", 0), 0u);
        EXPECT_NE(errText.find("--help"), std::string::npos);
    }
}

}  // namespace
}  // namespace tav::preview
