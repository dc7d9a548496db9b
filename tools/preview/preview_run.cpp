#include "tools/preview/preview_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "base/message_text.h"
#include "tools/preview/page_render.h"
#include "tools/preview/preview_options.h"
#include "tools/preview/stream_parser.h"
#include "tools/preview/symbol_check.h"

namespace tav::preview {
namespace {

constexpr const char* kProgram = "tavomire-preview: ";
constexpr double kLargestPdfPage = 200;  // inches, 14400 PDF units

std::vector<std::uint8_t> readInput(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    errno = 0;
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw PreviewError("cannot read " + name + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    if (!standardInput) std::fclose(file);
    if (error != 0) throw PreviewError("cannot read " + name + ": " + std::strerror(error));
    return bytes;
}

std::string inches(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

int checkSymbols(const Paper& paper, const PreviewOptions& options, std::ostream& out) {
    const double dpi = std::max(options.dpi, 300.0);
    const std::vector<SymbolReading> readings = readSymbols(paper, options.sheet, dpi);
    std::size_t unreadable = 0;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const SymbolReading& reading = readings[i];
        out << "bar code " << i + 1 << " (page " << reading.page << "): ";
        if (reading.readable) {
            out << '"' << reading.data << '"';
        } else {
            out << "not readable";
            ++unreadable;
        }
        if (reading.pastPaperEdge) out << ", reaching past the paper's right edge";
        out << '\n';
    }
    if (readings.empty()) out << "no bar codes in the stream\n";
    if (unreadable > 0) {
        out << unreadable << " of " << readings.size() << " bar codes cannot be read\n";
        return kExitUnreadableSymbol;
    }
    return kExitDone;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PreviewOptions options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& e) {
        err << kProgram << withControlBytesEscaped(e.what()) << "\n(tavomire-preview --help shows the usage)\n";
        return kExitUsage;
    }
    if (options.help) {
        out << helpText();
        return kExitDone;
    }
    const std::vector<std::uint8_t> bytes = readInput(options.input);
    Paper paper;
    try {
        paper = parseStream(bytes);
    } catch (const StreamError& e) {
        throw PreviewError((options.input == "-" ? std::string("standard input") : options.input) + ": " + e.what());
    }
    const Canvas canvas = canvasFor(paper, options.sheet);
    if (canvas.overflow > 0) {
        err << kProgram << "warning: the print reaches " << inches(canvas.overflow)
            << " inches past the right edge of the " << inches(options.sheet.paperWidth)
            << "-inch paper; that part is drawn beside the page\n";
    }
    if (options.format == OutputFormat::png) {
        for (const std::string& name : writePng(paper, options.sheet, options.dpi, options.output)) {
            out << "wrote " << withControlBytesEscaped(name) << '\n';
        }
    } else if (options.format == OutputFormat::pdf) {
        if (canvas.width > kLargestPdfPage || canvas.height > kLargestPdfPage) {
            err << kProgram << "warning: the PDF pages are " << inches(canvas.width) << " x " << inches(canvas.height)
                << " inches; many PDF readers show nothing larger than 200 inches\n";
        }
        writePdf(paper, options.sheet, options.output);
        out << "wrote " << withControlBytesEscaped(options.output) << '\n';
    }
    return options.check ? checkSymbols(paper, options, out) : kExitDone;
}

}  // namespace

int runPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        return run(args, out, err);
    } catch (const PreviewError& e) {
        err << kProgram << withControlBytesEscaped(e.what()) << '\n';
    } catch (const std::bad_alloc&) {
        err << kProgram << "not enough memory for this stream\n";
    }
    return kExitFailed;
}

}  // namespace tav::preview
