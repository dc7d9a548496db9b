#pragma once
// A label laid out for its stock in whole printer dots: the symbol in the
// symbology the code calls for, its module (X) within the symbology's range
// and as large as the label size asks and the stock holds, its quiet zones,
// the bar height, the text line above it and the code below it in a real
// typeface, the whole centred on the printable area at least 1 mm from every
// edge, turned a quarter turn on portrait stock when it fits better so.
#include <string>
#include <vector>

#include "platform/label_page/page_bitmap.h"
#include "subsystems/label_layout/label_stock.h"
#include "subsystems/label_type/type_face.h"
#include "subsystems/symbology/symbology_name.h"

namespace tav::labellayout {

inline constexpr int labelSizes = 5;

struct LabelRequest {
    std::string code;
    std::string text;  // UTF-8; empty: no text line
    symbology::SymbologyChoice choice = symbology::SymbologyChoice::automatic;
    int size = 1;  // 1 to 5
};

// A line of text, its line box's top left corner in the label's dots.
struct PlacedText {
    int x = 0, y = 0;
    double points = 0;
    std::string text;
};

struct LabelLayout {
    symbology::Symbology symbology = symbology::Symbology::code39;
    std::string code;
    int size = 1;                       // the size laid out (a smaller one than asked when it did not fit)
    int moduleDots = 0;                 // X
    int wideDots = 0;                   // Code 39's wide elements; 0 for the others
    int quietLeft = 0, quietRight = 0;  // dots
    int symbolLeft = 0, symbolTop = 0, symbolWidth = 0;
    int barHeight = 0;  // the bars, without the guard bars' descent
    int guardDescent = 0;
    int width = 0, height = 0;             // the label, quiet zones included, before any turn
    std::vector<labelpage::DotRect> bars;  // in the label's dots
    std::vector<PlacedText> texts;
    int dotsPerInch = 0;
    int pageWidth = 0, pageHeight = 0;  // the stock
    bool quarterTurn = false;           // turned clockwise on the page
    int left = 0, top = 0;              // the label's corner on the page (after the turn)
    std::vector<std::string> notes;     // what the caller shows: a size that fell, a text line cut
};

struct LayoutResult {
    bool laidOut = false;
    LabelLayout layout;
    std::string refusal;  // not laid out: why, in words
};

// The label on the stock. A code the symbology cannot hold is refused with
// the reason; so is one too large at the smallest module, naming the
// smallest common stock that would take it.
LayoutResult layoutLabel(const LabelRequest& request, const LabelStock& stock, const labeltype::TypeFace& face);

}  // namespace tav::labellayout
