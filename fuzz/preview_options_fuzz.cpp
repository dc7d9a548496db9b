// The preview's command line, with any arguments (the input split at zero
// bytes), and the pages of a sample stream on any sheet it accepts.
//
// Parsing must end in options or a UsageError; accepted options must lie in
// the documented ranges (--media with PNG pages, a whole --resolution and no
// option of the 9-pin paper), and paginating on the accepted sheet must end and
// keep the page promises of preview_checks.h.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/preview_checks.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/preview_options.h"

namespace {

using namespace tav::preview;

// Ten labels of a text line, a tall bit image and a line of text, then a
// block taller than any short page.
const Paper& samplePaper() {
    static const Paper paper = [] {
        std::vector<uint8_t> stream;
        auto text = [&](const std::string& s) { stream.insert(stream.end(), s.begin(), s.end()); };
        for (int label = 0; label < 10; ++label) {
            text(
                "\x1b"
                "3\x18"
                "1.95\r\n");
            for (int strip = 0; strip < 5; ++strip) {
                text("\x1b*\x01\x20");
                stream.push_back(0);
                for (int c = 0; c < 32; ++c) stream.push_back(c % 3 ? 0xFF : 0);
                text("\r\n");
            }
            text(
                "123\r\n\x1b"
                "2\n\n\n");
        }
        text(
            "\x1b"
            "3\x01");
        for (int line = 0; line < 400; ++line) text("|\r\n");
        return parseStream(std::span<const uint8_t>(stream.data(), stream.size()));
    }();
    return paper;
}

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    if (size == 0) args.clear();

    PreviewOptions options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& e) {
        FUZZ_CHECK(*e.what() != '\0');
        return 0;
    }
    if (options.help) return 0;
    const SheetSettings& sheet = options.sheet;
    FUZZ_CHECK(within(options.dpi, 72, 2400));
    FUZZ_CHECK(within(sheet.paperWidth, 1, 100));
    FUZZ_CHECK(within(sheet.pageLength, 1, 1000));
    FUZZ_CHECK(within(sheet.leftMargin, 0, 10));
    FUZZ_CHECK(within(sheet.topMargin, 0, 10) && sheet.topMargin * 2 < sheet.pageLength);
    FUZZ_CHECK(within(sheet.dotDiameter, 0.001, 0.1));
    FUZZ_CHECK(options.format == OutputFormat::png || options.format == OutputFormat::pdf ||
               (options.check && options.output.empty()));
    FUZZ_CHECK(options.resolution >= 100 && options.resolution <= 2400);
    if (!options.media.empty()) {
        FUZZ_CHECK(options.format == OutputFormat::png && !options.check);
        FUZZ_CHECK(options.dpi == PreviewOptions{}.dpi && options.sheet.paperWidth == SheetSettings{}.paperWidth);
    } else {
        FUZZ_CHECK(options.resolution == PreviewOptions{}.resolution &&
                   options.symbology == PreviewOptions{}.symbology);
    }
    tav::fuzz::checkPages(samplePaper(), sheet);
    return 0;
}
