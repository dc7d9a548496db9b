#pragma once
// A page as PDF: the page is the paper itself, so it prints one to one.  A
// bar is one round-cornered rectangle (its dots' outline: filled, and stroked
// with the dot diameter and round joins); text is set in a Type 3 font whose
// glyphs are the draft font's dots, so a line of text is one string.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tools/pdf/pdf_objects.h"
#include "tools/preview/output_file.h"
#include "tools/preview/page_stream.h"

namespace tav::preview {

class PdfDocument {
public:
    PdfDocument(OutputFile& file, const SheetSettings& sheet);

    void page(const PageView& page);
    void finish();  // the font, the page tree and the cross-reference table

private:
    std::string pageContent(const PageView& page);
    void writeFont();

    SheetSettings sheet_;
    pdf::PdfObjects pdf_;
    size_t fontObject_;
    std::set<uint8_t> glyphsUsed_;
};

}  // namespace tav::preview
