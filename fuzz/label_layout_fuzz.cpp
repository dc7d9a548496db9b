// Labels laid out for rendered printers from any code, text line, symbology
// setting, size and stock.
//
// Input: the setting's value (a length byte and its bytes), the size byte,
// the resolution (2 bytes, taken as 100 to 699 dpi), the stock's width and
// height (2 bytes each, taken as 1 to 2048 dots), four margin bytes, then the
// code and the text line (a length byte and its bytes each).
// The setting is a choice or one line naming it; the label is laid out, on
// the page, within its symbology's module range, and its page drawn and read
// back, or it is refused with one line of words; notes are lines too.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/linux/label_font_file.h"
#include "subsystems/label_pages/label_render.h"
#include "subsystems/symbology/symbology_name.h"

namespace {

using namespace tav;

bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == std::string::npos; }

const labeltype::TypeFace& face() {
    static const FontBytes font = readLabelFont();
    static const labeltype::TypeFace typeFace(font.bytes);
    return typeFace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::string value = in.shortString();
    const auto choice = symbology::parseSymbologyChoice(value);
    if (!choice) {
        FUZZ_CHECK(oneLine(symbology::symbologyChoiceProblem("TAVOMIRE_SYMBOLOGY", value)));
    } else if (const auto fixed = symbology::fixedSymbology(*choice)) {
        FUZZ_CHECK(symbology::symbologyKey(*fixed) == value);
    } else {
        FUZZ_CHECK(value == "auto");
    }
    labellayout::LabelRequest request;
    request.choice = choice.value_or(symbology::SymbologyChoice::automatic);
    request.size = in.byte() % 7;  // 0 and 6 are outside 1 to 5
    labellayout::LabelStock stock;
    stock.dotsPerInch = 100 + static_cast<int>(in.number(2) % 600);
    stock.width = 1 + static_cast<int>(in.number(2) % 2048);
    stock.height = 1 + static_cast<int>(in.number(2) % 2048);
    stock.leftMargin = in.byte();
    stock.topMargin = in.byte();
    stock.rightMargin = in.byte();
    stock.bottomMargin = in.byte();
    request.code = in.shortString();
    request.text = in.shortString();

    const labelpages::RenderedLabel r = labelpages::renderLabel(request, stock, face());
    if (!r.page) {
        FUZZ_CHECK(oneLine(r.refusal));
        return 0;
    }
    FUZZ_CHECK(r.refusal.empty());
    const labellayout::LabelLayout& l = r.layout;
    for (const std::string& note : l.notes) FUZZ_CHECK(oneLine(note));
    FUZZ_CHECK(l.code == request.code);
    FUZZ_CHECK(l.size >= 1 && l.size <= std::clamp(request.size, 1, labellayout::labelSizes));
    FUZZ_CHECK(l.moduleDots >= 1);
    const int onPageWidth = l.quarterTurn ? l.height : l.width;
    const int onPageHeight = l.quarterTurn ? l.width : l.height;
    FUZZ_CHECK(l.left >= stock.leftMargin && l.top >= stock.topMargin);
    FUZZ_CHECK(l.left + onPageWidth <= stock.width - stock.rightMargin);
    FUZZ_CHECK(l.top + onPageHeight <= stock.height - stock.bottomMargin);
    FUZZ_CHECK(r.page->width() == stock.width && r.page->height() == stock.height);
    for (const labelpage::DotRect& bar : l.bars)
        FUZZ_CHECK(bar.x0 >= 0 && bar.y0 >= 0 && bar.x1 <= l.width && bar.y1 <= l.height && bar.x0 < bar.x1);
    return 0;
}
