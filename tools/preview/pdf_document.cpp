/*
 * Turns pages into PDF content streams, with bars as stroked rectangles and text as strings in a
 * Type 3 font. Each page call collects the character codes it uses in glyphsUsed_, and finish
 * writes the font from that set, so it must come after the last page. Bytes go to the output file
 * as they are made; closing that file is left to the caller.
 */
#include "tools/preview/pdf_document.h"

#include <cstddef>
#include <cstdio>

#include "tools/preview/escp_model.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

using pdf::number;
using pdf::numbers;
using pdf::ref;

constexpr double pointsPerInch = 72;
// The scale of 1/15 written into each page's content holds only for this ratio.
static_assert(unitsPerInch == 15 * pointsPerInch);

void literalByte(std::string& out, uint8_t code) {
    if (code == '(' || code == ')' || code == '\\') {
        out += '\\';
        out += static_cast<char>(code);
    } else if (code >= 127) {
        char text[8];
        // Always three octal digits, so that a digit printed next is not read as part of the
        // escape: 228 becomes \344.
        std::snprintf(text, sizeof text, "\\%03o", code);
        out += text;
    } else {
        out += static_cast<char>(code);
    }
}

}  // namespace

// The font's object number is reserved now because pages refer to it long before the font is
// written. The file is held by reference and must outlive the document.
PdfDocument::PdfDocument(OutputFile& file, const SheetSettings& sheet)
    : sheet_(sheet), pdf_([&file](std::string_view bytes) { file.write(bytes); }), fontObject_(pdf_.reserve()) {}

// User space: units of 1/1080 inch from the page's top left corner, y down.
std::string PdfDocument::pageContent(const PageView& page) {
    const double radius = sheet_.radiusUnits();
    const double left = sheet_.leftMargin * unitsPerInch;
    const double down = sheet_.topMargin * unitsPerInch - page.span.originY;
    std::string out;
    out += "1 0 0 -1 0 ";
    number(out, sheet_.pageLength * pointsPerInch);
    out += " cm ";
    out += "0.0666667 0 0 0.0666667 0 0 cm\n";  // 1/15: units of 1/1080 inch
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
        // A character joins the open string if it lies a whole number of cells, 1 to 8, to the
        // right on the same line; the gap is filled with spaces. From x = 0, a character at 324 is
        // 3 cells on and gets two spaces, while one at 330 fails the exact test and starts a new
        // string. So does one struck over the last, with 0 cells.
        const int64_t cells = lineEnd && lineEnd->y == run.y ? (run.x - lineEnd->x) / textCellUnits : 0;
        if (cells >= 1 && cells <= 8 && lineEnd->x + cells * textCellUnits == run.x) {
            text.append(static_cast<size_t>(cells - 1), ' ');
            if (cells > 1) glyphsUsed_.insert(' ');
        } else {
            if (lineEnd) text += ") Tj\n";
            // The page's y axis points down but the glyphs' points up, so the text matrix flips
            // them back upright.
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
    // One operator fills and strokes all the rectangles; the stroke adds the dot radius around the
    // outline through the dot centres.
    if (!bars.shapes().empty()) out += "B\n";
    if (lineEnd) out += "BT /F1 1 Tf\n" + text + ") Tj\nET\n";
    return out;
}

void PdfDocument::page(const PageView& page) {
    pdf_.page(sheet_.paperWidth * pointsPerInch, sheet_.pageLength * pointsPerInch, pageContent(page),
              "/Font << /F1 " + ref(fontObject_) + " >>");
}

// Glyph space is the user space of the pages, y up: pin n of a glyph column
// lies (n - 1) pin pitches below the line.
void PdfDocument::writeFont() {
    const double radius = sheet_.radiusUnits();
    std::string charProcs, differences;
    for (uint8_t code : glyphsUsed_) {
        std::string proc;
        // Advance width, then the glyph's bounding box. With d1 a glyph sets no colour and takes
        // that of the text.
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
                // A line of no length with round caps paints a disc as wide as the line, which is
                // the dot.
                numbers(proc, {x, y});
                proc += "m ";
                numbers(proc, {x, y});
                proc += "l ";
            }
        }
        proc += "S\n";
        const size_t object = pdf_.beginObject();
        pdf_.stream(object, "", proc);
        const std::string name = "/g" + std::to_string(code);
        charProcs += name + " " + ref(object) + " ";
        differences += std::to_string(code) + " " + name + " ";
    }
    pdf_.begin(fontObject_);
    std::string font = std::to_string(fontObject_) + " 0 obj\n<< /Type /Font /Subtype /Type3 /FontBBox [";
    numbers(font, {-radius - 1, -(headPins - 1) * pinPitchUnits - radius - 1,
                   (glyphColumns - 1) * textDotUnits + radius + 1, radius + 1});
    font += "] /FontMatrix [1 0 0 1 0 0] /CharProcs << " + charProcs +
            ">> /Encoding << /Type /Encoding /Differences [" + differences +
            "] >> /FirstChar 0 /LastChar 255 /Widths [";
    // Every code has the same advance, one cell, which is what lets pageContent bridge gaps with
    // spaces.
    for (int code = 0; code < 256; ++code) font += std::to_string(textCellUnits) + (code % 16 == 15 ? "\n" : " ");
    font += "] /Resources << >> >>\nendobj\n";
    pdf_.write(font);
}

void PdfDocument::finish() {
    writeFont();
    pdf_.finish("tavomire-preview");
}

}  // namespace tav::preview
