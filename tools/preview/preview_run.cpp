/*
 * Runs the preview from command line to exit status: it parses the options, sends the captured
 * stream through a parser into pages, and writes or checks each page as it comes out. PNG output
 * reads the input twice, first to count and measure the pages and then to write them; PDF output
 * and a check without output read it once. With --media the work goes to writePrinterPages
 * instead. Results go to `out`, warnings and errors to `err`, and runPreview turns the exceptions
 * raised on the way into exit statuses.
 */
#include "tools/preview/preview_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>

#include "base/message_text.h"
#include "tools/preview/escp_model.h"
#include "tools/preview/input_stream.h"
#include "tools/preview/output_file.h"
#include "tools/preview/page_stream.h"
#include "tools/preview/pdf_document.h"
#include "tools/preview/png_page.h"
#include "tools/preview/preview_options.h"
#include "tools/preview/printer_pages.h"
#include "tools/preview/symbol_check.h"

namespace tav::preview {
namespace {

constexpr const char* messagePrefix = "tavomire-preview: ";
constexpr double largestPdfPage = 200;  // inches, 14400 PDF units

std::string inches(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Reads the whole stream through the page pipeline.  A stream the printer
// could not follow raises PreviewError naming the input.
void readPages(InputStream& input, PageStream& pages) {
    // The parser works on the page stream's own paper, so what it feeds there is what `pages`
    // turns into pages. After each piece the pages are told how far down the print head has come.
    // An empty piece is the end of the input.
    StreamParser parser(pages.paper());
    try {
        for (auto piece = input.read(); !piece.empty(); piece = input.read()) {
            parser.feed(piece);
            pages.advance(parser.headLine());
        }
        parser.finish();
        pages.finish();
    } catch (const StreamError& e) {
        // The two errors end in different statuses: a stream that cannot be followed is bad input
        // (2), while reaching the ink limit is a failure of the run (1).
        throw InputError(input.name() + ": " + e.what());
    } catch (const InkLimitError& e) {
        throw PreviewError(input.name() + ": " + e.what());
    }
}

// What --check found, bar code after bar code; warnings on `err`.
class CheckReport {
public:
    CheckReport(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // Numbers run on across pages. A bar code off the paper is reported as that alone, whether or
    // not it could be read, so it adds to only one of the two failure counts. A short quiet zone
    // warns without counting as a failure.
    void add(const SymbolReading& reading) {
        const std::string name =
            "bar code " + std::to_string(++count_) + " (page " + std::to_string(reading.page) + ")";
        if (!reading.shortQuietZone.empty()) {
            err_ << messagePrefix << "warning: " << name << ": " << reading.shortQuietZone
                 << "; a scanner may not find where it begins and ends\n";
        }
        out_ << name << ": ";
        if (!reading.offPaper.empty()) {
            out_ << "not on the paper: " << reading.offPaper;
            ++offPaper_;
        } else if (reading.readable) {
            // Code 39, the 9-pin label's own, goes without its name.
            if (reading.symbology != "CODE-39") out_ << reading.symbology << ' ';
            out_ << '"' << reading.data << '"';
        } else {
            out_ << "not readable";
            ++unreadable_;
        }
        out_ << '\n';
    }

    // Gives the status of the whole check. Of 5 bar codes with 1 unreadable and 1 off the paper,
    // both summary lines are printed and the status is 3; a stream without bar codes says so and
    // still gives 0.
    int finish() {
        if (count_ == 0) out_ << "no bar codes in the stream\n";
        if (unreadable_ > 0) out_ << unreadable_ << " of " << count_ << " bar codes cannot be read\n";
        if (offPaper_ > 0) out_ << offPaper_ << " of " << count_ << " bar codes are not wholly on the paper\n";
        return unreadable_ + offPaper_ > 0 ? exitUnreadableSymbol : exitDone;
    }

private:
    std::ostream& out_;
    std::ostream& err_;
    size_t count_ = 0, unreadable_ = 0, offPaper_ = 0;
};

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    PreviewOptions options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& e) {
        // Handled here and not in runPreview so that the hint about --help follows mistakes in the
        // command line only.
        err << messagePrefix << withControlBytesEscaped(e.what()) << " (tavomire-preview --help shows the usage)\n";
        return exitUsage;
    }
    if (options.help) {
        out << helpText();
        return exitDone;
    }
    const SheetSettings& sheet = options.sheet;
    InputStream input(options.input);
    if (!options.media.empty()) {
        writePrinterPages(input, {options.media, options.resolution, options.symbology}, options.output, out, err);
        return exitDone;
    }

    // PNG page files are named for the number of pages, so a first reading
    // counts them (and finds a bad stream before any file is written).
    size_t pageCount = 0;
    if (options.format == OutputFormat::png) {
        // Must come before the first reading, so that rewind() below can give the same bytes
        // again, also when they came from standard input.
        input.keepForSecondReading();
        PageStream counting(sheet, [](const PageView&) {});
        readPages(input, counting);
        pageCount = counting.pagesOut();
        // Print can run past the paper, so the image must hold the wider of the two. With 8-inch
        // paper, a 0.25 left margin and ink up to 8.5 inches, that is 8.75 inches, or 2625 pixels
        // at 300 dpi. Taking off 1e-9 keeps a rounding error just above a whole number from
        // counting as another pixel.
        const double widest = std::max(sheet.paperWidth, sheet.leftMargin + counting.rightmostInk() / unitsPerInch);
        if (std::ceil(widest * options.dpi - 1e-9) > maxImageWidth) {
            throw PreviewError("the pages would be " + inches(widest) +
                               " inches wide with the print past the paper's "
                               "edge, more than " +
                               std::to_string(maxImageWidth) +
                               " pixels at this resolution; choose a lower --dpi or write a PDF");
        }
        input.rewind();
    }

    // The document is built on the file, so the file is declared first and destroyed last.
    std::optional<OutputFile> pdfFile;
    std::optional<PdfDocument> pdf;
    if (options.format == OutputFormat::pdf) {
        if (sheet.paperWidth > largestPdfPage || sheet.pageLength > largestPdfPage) {
            err << messagePrefix << "warning: the PDF pages are " << inches(sheet.paperWidth) << " x "
                << inches(sheet.pageLength) << " inches; many PDF readers show nothing larger than 200 inches\n";
        }
        pdfFile.emplace(options.output);
        pdf.emplace(*pdfFile, sheet);
    }
    CheckReport report(out, err);
    double overhang = 0;
    PageStream pages(sheet, [&](const PageView& page) {
        // Keeps the largest overhang of the pages, so that one warning after the reading covers
        // the whole stream.
        overhang = std::max(overhang, page.overhang(sheet));
        if (options.format == OutputFormat::png) {
            const std::string name = pngPageName(options.output, page.number, pageCount);
            writePngPage(page, sheet, options.dpi, name);
            out << "wrote " << withControlBytesEscaped(name) << '\n';
        } else if (pdf) {
            pdf->page(page);
        }
        if (options.check) {
            for (const SymbolReading& reading : checkSymbols(page, sheet)) report.add(reading);
        }
    });
    readPages(input, pages);
    if (pdf) {
        // The document is finished before its file, and "wrote" is printed only once both have
        // succeeded.
        pdf->finish();
        pdfFile->finish();
        out << "wrote " << withControlBytesEscaped(options.output) << '\n';
    }
    // Only a warning: the exit status does not depend on it.
    if (overhang > 0) {
        err << messagePrefix << "warning: the print reaches " << inches(overhang)
            << " inches past the right edge of the " << inches(sheet.paperWidth) << "-inch paper; "
            << (options.format == OutputFormat::png   ? "the PNG pages show that part beside the paper\n"
                : options.format == OutputFormat::pdf ? "a PDF page is the paper, so that part is not on it\n"
                                                      : "that part is not on the paper\n");
    }
    return options.check ? report.finish() : exitDone;
}

}  // namespace

int runPreview(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        // InputError derives from PreviewError, so its handler has to stand first; after the other
        // it would never be reached and bad input would end with 1 instead of 2. The two handlers
        // below it fall through to exitFailed.
        return run(args, out, err);
    } catch (const InputError& e) {
        err << messagePrefix << withControlBytesEscaped(e.what()) << '\n';
        return exitUsage;
    } catch (const PreviewError& e) {
        err << messagePrefix << withControlBytesEscaped(e.what()) << '\n';
    } catch (const std::bad_alloc&) {
        err << messagePrefix << "not enough memory for this stream\n";
    }
    return exitFailed;
}

}  // namespace tav::preview
