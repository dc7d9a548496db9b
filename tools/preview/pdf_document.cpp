/*
 * Writes a PDF object by object while pages arrive, noting the byte offset at which each object
 * starts. The catalog, page tree and font have fixed numbers, so pages can refer to them before
 * they exist; finish writes them once all pages and used glyphs are known. Each page call
 * therefore comes before the single finish call, which ends with the cross-reference table built
 * from the offsets.
 */
#include "tools/preview/pdf_document.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstddef>

#include "tools/preview/draft_font.h"
#include "tools/preview/ink_shapes.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

constexpr size_t catalogObject = 1, pageTreeObject = 2, fontObject = 3, firstFreeObject = 4;
constexpr double pointsPerInch = 72;
// Ties the paper's units to PDF points: 1080 / 72 = 15, the factor behind the 1/15 scale in
// pageContent.
static_assert(unitsPerInch == 15 * pointsPerInch);

// A number with at most two decimals, as PDF writes them.
void number(std::string& out, double value) {
    char text[32];
    const double rounded = std::round(value * 100) / 100;
    // A small negative value such as -0.004 rounds to minus zero, which would print as "-0"; it is
    // replaced by plain 0.
    auto [end, error] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded);
    if (error != std::errc()) end = text + std::snprintf(text, sizeof text, "%.2f", rounded);
    out.append(text, end);
}

void numbers(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        number(out, v);
        out += ' ';
    }
}

std::string ref(size_t object) { return std::to_string(object) + " 0 R"; }

void literalByte(std::string& out, uint8_t code) {
    // Parentheses and the backslash have a meaning of their own inside a PDF string, so they get a
    // backslash in front. Codes from 127 up become three octal digits: 130 is written as \202.
    if (code == '(' || code == ')' || code == '\\') {
        out += '\\';
        out += static_cast<char>(code);
    } else if (code >= 127) {
        char text[8];
        std::snprintf(text, sizeof text, "\\%03o", code);
        out += text;
    } else {
        out += static_cast<char>(code);
    }
}

}  // namespace

PdfDocument::PdfDocument(OutputFile& file, const SheetSettings& sheet) : file_(file), sheet_(sheet) {
    // Leaves empty slots for objects 1 to 3, filled in at the end, so the first object begun gets
    // number 4.
    offsets_.resize(firstFreeObject - 1);
    // The second line is a comment of bytes above 127, which tells programs that the file is
    // binary.
    file_.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

// Call this directly before writing the object, since it takes the current file position as the
// object's offset. Object n has its offset at index n - 1.
size_t PdfDocument::beginObject() {
    offsets_.push_back(file_.written());
    return offsets_.size();
}

void PdfDocument::stream(size_t object, const std::string& header, const std::string& content) {
    // The content is compressed in memory first because the dictionary, with the exact packed
    // length, comes before the data. compress2 replaces the upper bound in `size` by the real
    // length.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), Z_BEST_SPEED) != Z_OK) {
        throw PreviewError("cannot compress a PDF page");
    }
    packed.resize(size);
    file_.write(std::to_string(object) + " 0 obj\n<< " + header + "/Length " + std::to_string(size) +
                " /Filter /FlateDecode >>\nstream\n");
    file_.write(packed);
    file_.write("\nendstream\nendobj\n");
}

// User space: units of 1/1080 inch from the page's top left corner, y down.
std::string PdfDocument::pageContent(const PageView& page) {
    const double radius = sheet_.radiusUnits();
    const double left = sheet_.leftMargin * unitsPerInch;
    // Moves stream positions to this page: with a top margin of 540 units and an origin at 11880,
    // a run at y = 12000 lands 660 units below the top edge.
    const double down = sheet_.topMargin * unitsPerInch - page.span.originY;
    std::string out;
    // PDF counts y upwards from the bottom edge; this matrix flips it and puts zero at the top,
    // 792 points up for an 11-inch page.
    out += "1 0 0 -1 0 ";
    number(out, sheet_.pageLength * pointsPerInch);
    out += " cm ";
    out += "0.0666667 0 0 0.0666667 0 0 cm\n";  // 1/15: units of 1/1080 inch
    // Rectangles run through dot centres, so a stroke one dot diameter wide brings their outline
    // to the outer edge of the dots.
    number(out, 2 * radius);
    out += " w 1 J 1 j\n";

    BarShaper bars(2 * radius);
    std::string text;
    const DotRun* lineEnd = nullptr;  // the last character of the current string
    for (const DotRun& run : page.paper.runs()) {
        if (!page.shows(run, radius)) continue;
        if (run.kind == StrikeKind::graphics) {
            bars.add(run);
            continue;
        }
        glyphsUsed_.insert(run.code);
        const int64_t cells = lineEnd && lineEnd->y == run.y ? (run.x - lineEnd->x) / textCellUnits : 0;
        // A character joins the current string only if it sits on the same line a whole 1 to 8
        // cells further right. From x = 0 to x = 324 is 3 cells, bridged by two spaces.
        // Overprinting gives 0 cells and starts a new string.
        if (cells >= 1 && cells <= 8 && lineEnd->x + cells * textCellUnits == run.x) {
            text.append(static_cast<size_t>(cells - 1), ' ');
            // Spaces put in here need a glyph in the font as well, though no run carries them.
            if (cells > 1) glyphsUsed_.insert(' ');
        } else {
            if (lineEnd) text += ") Tj\n";
            // Tm sets an absolute position, and its -1 turns the glyphs upright again in the
            // flipped page.
            text += "1 0 0 -1 ";
            numbers(text, {left + static_cast<double>(run.x), down + static_cast<double>(run.y)});
            text += "Tm (";
        }
        literalByte(text, run.code);
        lineEnd = &run;
    }
    for (const InkShape& s : bars.shapes()) {
        numbers(out, {left + static_cast<double>(s.x0), down + static_cast<double>(s.y0),
                      static_cast<double>(s.x1 - s.x0), static_cast<double>(s.y1 - s.y0)});
        out += "re\n";
    }
    // One operator fills and strokes all the rectangles gathered in the path; without any there is
    // nothing to paint.
    if (!bars.shapes().empty()) out += "B\n";
    if (lineEnd) out += "BT /F1 1 Tf\n" + text + ") Tj\nET\n";
    return out;
}

void PdfDocument::page(const PageView& page) {
    const std::string content = pageContent(page);
    const size_t contents = beginObject();
    stream(contents, "", content);
    // The page object begins only after its content stream is fully written, so both offsets are
    // right.
    const size_t object = beginObject();
    std::string dict =
        std::to_string(object) + " 0 obj\n<< /Type /Page /Parent " + ref(pageTreeObject) + " /MediaBox [0 0 ";
    numbers(dict, {sheet_.paperWidth * pointsPerInch, sheet_.pageLength * pointsPerInch});
    dict += "] /Contents " + ref(contents) + " /Resources << /Font << /F1 " + ref(fontObject) + " >> >> >>\nendobj\n";
    file_.write(dict);
    pages_.push_back(object);
}

// Glyph space is the user space of the pages, y up: pin n of a glyph column
// lies (n - 1) pin pitches below the line.
void PdfDocument::writeFont() {
    const double radius = sheet_.radiusUnits();
    std::string charProcs, differences;
    for (uint8_t code : glyphsUsed_) {
        std::string proc;
        // The operands of d1 are the advance of one cell and the glyph's bounding box, widened by
        // the dot radius. Pin 9 lies 8 * 15 = 120 units below the line.
        numbers(proc, {static_cast<double>(textCellUnits), 0, -radius, -(headPins - 1) * pinPitchUnits - radius,
                       (glyphColumns - 1) * textDotUnits + radius, radius});
        proc += "d1 ";
        number(proc, 2 * radius);
        proc += " w 1 J\n";
        for (int c = 0; c < glyphColumns; ++c) {
            const uint16_t pins = glyphColumnPins(code, c);
            for (int pin = 1; pin <= headPins; ++pin) {
                if (!(pins & pinBit(pin))) continue;
                const double x = c * textDotUnits, y = -(pin - 1) * pinPitchUnits;
                // A line from a point to itself, stroked with round caps, paints one round dot.
                numbers(proc, {x, y});
                proc += "m ";
                numbers(proc, {x, y});
                proc += "l ";
            }
        }
        proc += "S\n";
        const size_t object = beginObject();
        stream(object, "", proc);
        const std::string name = "/g" + std::to_string(code);
        charProcs += name + " " + ref(object) + " ";
        differences += std::to_string(code) + " " + name + " ";
    }
    // The font's offset is taken here, after the glyph objects, because their numbers go into its
    // dictionary.
    offsets_[fontObject - 1] = file_.written();
    std::string font = std::to_string(fontObject) + " 0 obj\n<< /Type /Font /Subtype /Type3 /FontBBox [";
    numbers(font, {-radius - 1, -(headPins - 1) * pinPitchUnits - radius - 1,
                   (glyphColumns - 1) * textDotUnits + radius + 1, radius + 1});
    // With an identity matrix and font size 1, a glyph unit equals a unit of the page.
    font += "] /FontMatrix [1 0 0 1 0 0] /CharProcs << " + charProcs +
            ">> /Encoding << /Type /Encoding /Differences [" + differences +
            "] >> /FirstChar 0 /LastChar 255 /Widths [";
    // All 256 codes get the same advance, which the spaces in pageContent rely on.
    for (int code = 0; code < 256; ++code) font += std::to_string(textCellUnits) + (code % 16 == 15 ? "\n" : " ");
    font += "] /Resources << >> >>\nendobj\n";
    file_.write(font);
}

void PdfDocument::finish() {
    writeFont();
    offsets_[pageTreeObject - 1] = file_.written();
    std::string tree = std::to_string(pageTreeObject) + " 0 obj\n<< /Type /Pages /Kids [";
    for (size_t page : pages_) tree += ref(page) + " ";
    tree += "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n";
    file_.write(tree);
    offsets_[catalogObject - 1] = file_.written();
    file_.write(std::to_string(catalogObject) + " 0 obj\n<< /Type /Catalog /Pages " + ref(pageTreeObject) +
                " >>\nendobj\n");
    // Must come before the table is built, as it adds the last offset.
    const size_t info = beginObject();
    file_.write(std::to_string(info) + " 0 obj\n<< /Creator (tavomire-preview) >>\nendobj\n");
    const uint64_t xref = file_.written();
    // Entry 0 is the head of the free list, hence one entry more than there are objects.
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (uint64_t offset : offsets_) {
        char entry[24];
        // Each entry must be exactly 20 bytes, so the space before the line break matters.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + ref(catalogObject) + " /Info " +
             ref(info) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    file_.write(table);
}

}  // namespace tav::preview
