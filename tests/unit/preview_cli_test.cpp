// The preview program's command line: what it writes, and how it refuses
// bad input and unusable output (a message naming the problem, non-zero exit).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/preview/preview_run.h"

namespace tav::preview {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class PreviewCli : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(testing::TempDir()) /
               ("preview_cli_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    int run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runPreview(args, out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    fs::path dir_;
    std::string out_, err_;
};

// One size-1 label of code 1 with an empty text line.
std::string oneLabel() {
    std::string columns;
    for (const char* element : {"1",   "0000", "1", "00",   "111", "00", "111", "00", "1",   "00",     // *
                                "111", "00",   "1", "0000", "1",   "00", "1",   "00", "111", "00",     // 1
                                "1",   "0000", "1", "00",   "111", "00", "111", "00", "1",   "00"}) {  // *
        for (const char* c = element; *c; ++c) columns += *c == '1' ? '\xFF' : '\0';
    }
    std::string strip =
        "\x1b*\x01" + std::string(1, static_cast<char>(columns.size())) + std::string(1, '\0') + columns + "\r\n";
    std::string label =
        "\x1b"
        "3\x1c  \r\n\x1b"
        "3\x16";
    for (int i = 0; i < 5; ++i) label += strip;
    return label +
           "\x1b"
           "3\x04 \r\n\x1b"
           "3J1\r\n\x1b"
           "2";
}

TEST_F(PreviewCli, HelpDescribesTheUsage) {
    EXPECT_EQ(run({"--help"}), kExitDone);
    EXPECT_NE(out_.find("Usage: tavomire-preview [OPTIONS] INPUT OUTPUT"), std::string::npos);
    EXPECT_NE(out_.find("--check"), std::string::npos);
}

TEST_F(PreviewCli, WritesPngPagesAndPdfAndChecksTheBarCodes) {
    std::string stream;
    for (int i = 0; i < 3; ++i) stream += oneLabel();
    const std::string input = file("LPT1.PRN", stream);

    EXPECT_EQ(run({"--page-length", "2", "--check", input, path("labels.png")}), kExitDone) << err_;
    EXPECT_EQ(out_, "wrote " + path("labels-1.png") + "\nwrote " + path("labels-2.png") +
                        "\nbar code 1 (page 1): \"1\"\nbar code 2 (page 1): \"1\"\n"
                        "bar code 3 (page 2): \"1\"\n");
    EXPECT_TRUE(fs::exists(path("labels-1.png")) && fs::exists(path("labels-2.png")));
    EXPECT_FALSE(fs::exists(path("labels.png")));

    EXPECT_EQ(run({"--page-length=2", input, path("labels.pdf")}), kExitDone) << err_;
    std::ifstream pdf(path("labels.pdf"), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(pdf), {}};
    EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
    std::size_t pages = 0;
    for (std::size_t at = text.find("/Type /Page "); at != std::string::npos; at = text.find("/Type /Page ", at + 1)) {
        ++pages;
    }
    EXPECT_EQ(pages, 2u);
}

TEST_F(PreviewCli, CheckFailsWhenABarCodeCannotBeRead) {
    // A lone start character: bars that carry no data.
    const std::string star =
        "\x1b*\x01\x15" + std::string(1, '\0') + "\xFF\0\0\0\0\xFF\0\0\xFF\xFF\xFF\0\0\xFF\xFF\xFF\0\0\xFF\0\0"s;
    std::string stream =
        "\x1b"
        "3\x16";
    for (int i = 0; i < 5; ++i) stream += star + "\r\n";
    EXPECT_EQ(run({"--check", file("star.prn", stream)}), kExitUnreadableSymbol);
    EXPECT_EQ(out_, "bar code 1 (page 1): not readable\n1 of 1 bar codes cannot be read\n");
}

struct Refusal {
    const char* name;
    std::string input;  // stream bytes; empty: no input file at all
    const char* output;
    int status;
    const char* message;  // after "tavomire-preview: "
    bool outputIsDirectory = false;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class PreviewCliRefuses : public PreviewCli, public testing::WithParamInterface<Refusal> {};

TEST_P(PreviewCliRefuses, WithAClearMessage) {
    const Refusal& r = GetParam();
    const std::string input = r.input.empty() ? path("missing.prn") : file("in.prn", r.input);
    std::string message = r.message;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"IN", input}, {"DIR", dir_.string()}}) {
        for (std::size_t at; (at = message.find(from)) != std::string::npos;) message.replace(at, from.size(), to);
    }
    const std::string output = path(r.output);
    if (r.outputIsDirectory) fs::create_directory(output);
    EXPECT_EQ(run({input, output}), r.status);
    EXPECT_EQ(err_.rfind("tavomire-preview: " + message, 0), 0u) << err_;
    EXPECT_FALSE(fs::exists(output) && !fs::is_directory(output));
}

INSTANTIATE_TEST_SUITE_P(
    All, PreviewCliRefuses,
    testing::Values(Refusal{"missing_input", "", "out.png", kExitFailed, "cannot read IN: No such file or directory"},
                    Refusal{"truncated_graphics", "AB\r\n\x1b*\x01\x69\x00\xFF\xFF"s, "out.png", kExitFailed,
                            "IN: offset 4: the stream ends inside ESC * 1: 105 column bytes announced, 2 present"},
                    Refusal{"unknown_escape", "AB\x1b@"s, "out.pdf", kExitFailed,
                            "IN: offset 2: unknown printer command ESC '@' (64)"},
                    Refusal{"output_in_missing_directory", "AB", "nowhere/out.png", kExitFailed,
                            "cannot write DIR/nowhere/out.png: No such file or directory"},
                    Refusal{"output_is_a_directory", "AB", "shelf.png", kExitFailed,
                            "cannot write DIR/shelf.png: Is a directory", true},
                    Refusal{"pdf_in_missing_directory", "AB", "nowhere/out.pdf", kExitFailed,
                            "cannot write DIR/nowhere/out.pdf: No such file or directory"},
                    Refusal{"unknown_output_type", "AB", "out.jpg", kExitUsage, "OUTPUT must end in .png or .pdf"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(PreviewCli, RefusesBadCommandLines) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"in.prn"},
                                                 {"--dpi", "20", "a.prn", "b.png"},
                                                 {"--dpi"},
                                                 {"--paper-width=wide", "a.prn", "b.png"},
                                                 {"--colour", "a.prn", "b.png"},
                                                 {"a.prn", "b.png", "c.png"},
                                                 {"--page-length", "1", "--top-margin", "0.5", "a", "b.png"}}) {
        EXPECT_EQ(run(args), kExitUsage) << testing::PrintToString(args);
        EXPECT_EQ(err_.rfind("tavomire-preview: ", 0), 0u);
        EXPECT_NE(err_.find("--help"), std::string::npos);
    }
}

}  // namespace
}  // namespace tav::preview
