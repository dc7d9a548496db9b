/*
 * Places a code's symbol, an optional text line and the readable code on label stock, all in
 * printer dots. layoutLabel chooses the symbology and encodes the code, fitOn tries modules from
 * large to small in the allowed orientations, layoutAtAnyTextSize shrinks the text, and layoutAt
 * does the geometry of one combination or returns nothing when it does not fit. What cannot be
 * laid out ends as a refusal in words, while a shortened text or a reduced size ends as a note.
 * Attempt carries the inputs by pointer, so they must stay alive during the search.
 */
#include "subsystems/label_layout/label_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/message_text.h"
#include "subsystems/label_type/text_fit.h"
#include "subsystems/symbology/gtin.h"
#include "subsystems/symbology/symbol_modules.h"

namespace tav::labellayout {

namespace {

using symbology::SymbolModules;
using symbology::Symbology;

constexpr double largestTextPoints = 10;
constexpr double codePoints = 8;
constexpr double largestDigitPoints = 12;
constexpr double edgeMillimetres = 1.0;
// A quarter of an inch. layoutAt also asks for 15% of the symbol's width and takes the larger of
// the two.
constexpr double shortestBarMillimetres = 6.35;
constexpr double gapMillimetres = 0.5;
constexpr double nominalGtinModule = 0.33;  // mm, 100%
constexpr double smallestLinearModule = 0.19;
// Serves as the open upper limit of a module and, in tooLarge, as the side of a practically
// unlimited area.
constexpr int widestModule = 1 << 16;

bool isGtin(Symbology s) { return s == Symbology::ean13 || s == Symbology::upca || s == Symbology::ean8; }

struct ModuleRange {
    int least = 1, most = widestModule;
};

// GTIN symbols stay between 80% and 200% of the nominal module, the upper end rounded down: at 203
// dpi 0.66 mm is 5.27 dots, so 5. The 1e-9 keeps a product that should be whole from dropping by
// one through rounding error. The other symbologies have a lower limit alone.
ModuleRange moduleRange(Symbology s, int dpi) {
    if (isGtin(s))
        return {dotsReaching(nominalGtinModule * 0.8, dpi),
                static_cast<int>(std::floor(nominalGtinModule * 2.0 * dpi / 25.4 + 1e-9))};
    return {std::max(1, dotsReaching(smallestLinearModule, dpi)), widestModule};
}

struct Area {
    int left = 0, top = 0, width = 0, height = 0;
};

// Each side keeps the larger of the stock's margin and 1 mm. On tiny stock the width or height can
// come out zero or negative; layoutAt then finds that nothing fits.
Area usableArea(const LabelStock& stock) {
    const int edge = dotsReaching(edgeMillimetres, stock.dotsPerInch);
    Area area;
    area.left = std::max(stock.leftMargin, edge);
    area.top = std::max(stock.topMargin, edge);
    area.width = stock.width - area.left - std::max(stock.rightMargin, edge);
    area.height = stock.height - area.top - std::max(stock.bottomMargin, edge);
    return area;
}

struct QuietZones {
    int left, right;  // modules
};

// The light space before and after the symbol, which layoutAt multiplies by the module. EAN-13 has
// more on the left, where its first digit is printed.
QuietZones quietZones(Symbology s) {
    switch (s) {
    case Symbology::ean13: return {11, 7};
    case Symbology::upca: return {9, 9};
    case Symbology::ean8: return {7, 7};
    case Symbology::qr: return {4, 4};
    case Symbology::code39:
    case Symbology::code128: return {10, 10};
    }
    return {10, 10};
}

// The modules of the guard bars, which descend below the others.
bool isGuardModule(Symbology s, int module) {
    // Modules count from the first bar. EAN-13 is 3 + 42 + 5 + 42 + 3 = 95, so its guards start at
    // 0, 45 and 92. In UPC-A the bars of the first and last digit descend too, hence 10 (3 + 7)
    // and 85 (95 - 10).
    switch (s) {
    case Symbology::ean13: return module < 3 || (module >= 45 && module < 50) || module >= 92;
    case Symbology::upca: return module < 10 || (module >= 45 && module < 50) || module >= 85;
    case Symbology::ean8: return module < 3 || (module >= 31 && module < 36) || module >= 64;
    default: return false;
    }
}

// The digits of an EAN or UPC symbol below the bars: the digit's index in the
// code and the module its 7-module place starts at; the outside digits are
// placed apart.
struct DigitPlace {
    size_t digit;
    int module;
};

// EAN-13 leaves out digit 0, and UPC-A digits 0 and 11, which layoutAt prints beside the bars.
// Places are 7 modules apart: digit 7 of an EAN-13 starts at module 50 and digit 8 at 57.
std::vector<DigitPlace> digitPlaces(Symbology s) {
    std::vector<DigitPlace> places;
    auto add = [&](size_t first, size_t count, int module) {
        for (size_t i = 0; i < count; ++i) places.push_back({first + i, module + 7 * static_cast<int>(i)});
    };
    if (s == Symbology::ean13) add(1, 6, 3), add(7, 6, 50);
    if (s == Symbology::upca) add(1, 5, 10), add(6, 5, 50);
    if (s == Symbology::ean8) add(0, 4, 3), add(4, 4, 36);
    return places;
}

// The bars of a linear symbol from x = 0 at X dots a module; Code 39's wide
// elements `wide` dots. Its width in dots.
int linearBars(const SymbolModules& modules, int x, int wide, std::vector<labelpage::DotRect>& bars,
               std::vector<int>& barModules) {
    // Even runs are taken as bars and odd ones as spaces, so `module` is first moved to the first
    // dark module to stay in step with them.
    const std::vector<int> runs = symbology::moduleRuns(modules, 0);
    const int narrowModules = runs.empty() ? 1 : *std::min_element(runs.begin(), runs.end());
    int at = 0;
    int module = 0;
    while (module < modules.width && !modules.darkAt(module, 0)) ++module;
    for (size_t i = 0; i < runs.size(); ++i) {
        // With `wide` set, a run becomes exactly x or `wide` dots, whatever its module count; with
        // 0 it is scaled, so 3 modules at x = 4 give 12 dots.
        const int dots = wide > 0 ? (runs[i] > narrowModules ? wide : x) : runs[i] * x;
        if (i % 2 == 0) {
            // The heights stay 0 until layoutAt knows them. barModules grows in step with `bars`,
            // so one index serves both when guard bars are lengthened.
            bars.push_back({at, 0, at + dots, 0});
            barModules.push_back(module);
        }
        at += dots;
        module += runs[i];
    }
    return at;
}

// Text as typed, its control bytes shown as \xNN, so that a note stays one
// line; the rest of UTF-8 as it is.
std::string oneLine(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte above 0x7f would be negative and pass for a control
        // byte without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            const char* hex = "0123456789abcdef";
            out += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// What one search shares, borrowed and not owned. `modules` is null until a symbol is encoded, and
// layoutAt reads it without a check, so it must be set before any layout.
struct Attempt {
    const LabelRequest* request = nullptr;
    const SymbolModules* modules = nullptr;
    const labeltype::TypeFace* face = nullptr;
    int dpi = 0;
    bool shortestBars = false;  // the least room the label needs, for a refusal
    double textPoints = largestTextPoints;
};

// One try at a fixed module and text size, in the label's own upright coordinates with its top
// left corner at 0,0. Widths are settled first, then heights, then positions, since each stage
// needs the figures of the one before; the first thing that does not fit ends the try.
std::optional<LabelLayout> layoutAt(const Attempt& a, int x, int availableWidth, int availableHeight) {
    const Symbology s = a.modules->symbology;
    const int dpi = a.dpi;
    LabelLayout l;
    l.symbology = s;
    l.code = a.request->code;
    l.moduleDots = x;
    l.dotsPerInch = dpi;
    std::vector<int> barModules;
    if (s == Symbology::qr) {
        // Each unbroken run of dark modules in a row becomes one rectangle. The inner loop's
        // header has no step because both paths in its body advance `col`.
        for (int row = 0; row < a.modules->rows; ++row)
            for (int col = 0; col < a.modules->width;) {
                if (!a.modules->darkAt(col, row)) {
                    ++col;
                    continue;
                }
                const int start = col;
                while (col < a.modules->width && a.modules->darkAt(col, row)) ++col;
                l.bars.push_back({start * x, row * x, col * x, (row + 1) * x});
            }
        l.symbolWidth = a.modules->width * x;
    } else {
        // Code 39's wide elements 2.5:1 where that is whole dots, else 3:1.
        l.wideDots = s == Symbology::code39 ? (x % 2 == 0 ? 5 * x / 2 : 3 * x) : 0;
        // For Code 39, x = 4 gives wide elements of 10 dots and x = 3 gives 9. The others pass 0,
        // which makes linearBars scale the runs.
        l.symbolWidth = linearBars(*a.modules, x, l.wideDots, l.bars, barModules);
    }
    const QuietZones quiet = quietZones(s);
    l.quietLeft = quiet.left * x;
    l.quietRight = quiet.right * x;
    // The quiet zones count towards the width: an EAN-13 at x = 3 takes (11 + 95 + 7) * 3 = 339
    // dots.
    const int symbolBox = l.quietLeft + l.symbolWidth + l.quietRight;
    if (symbolBox > availableWidth) return std::nullopt;

    const int gap = std::max(1, nearestDots(gapMillimetres, dpi));
    int textBlock = 0;
    labeltype::FittedLine textLine;
    if (!a.request->text.empty()) {
        textLine = labeltype::fitLine(*a.face, a.request->text, a.textPoints, availableWidth, dpi);
        // The height is taken at the size the fitted line came back with, not at the one asked
        // for.
        textBlock = a.face->lineHeight(textLine.points, dpi) + gap;
        if (textLine.cut)
            l.notes.push_back("the text line is too long for the stock: it is printed as \"" + oneLine(textLine.text) +
                              "\"");
    }

    int under = 0;
    double digitPoints = labeltype::smallestPoints;
    labeltype::FittedLine codeLine;
    const int digitGap = std::max(1, x / 2);
    // Takes the largest size, in half points from 12 down, at which a "0" fits its 7-module place
    // less the gap; at x = 4 that is 26 dots. If none fits, the smallest size set above stands.
    if (isGtin(s)) {
        for (double p = largestDigitPoints; p >= labeltype::smallestPoints; p -= 0.5)
            if (a.face->widthOf("0", p, dpi) <= 7 * x - digitGap) {
                digitPoints = p;
                break;
            }
        l.guardDescent = 5 * x;
        // The larger of the two, not their sum, because the digits stand beside the descending
        // guard bars and share their height.
        under = std::max(l.guardDescent, digitGap + a.face->digitHeight(digitPoints, dpi));
    } else {
        // The code line may run past the bars into the quiet zones' width, less one gap at each
        // side, and is no larger than the text line's current limit.
        codeLine = labeltype::fitLine(*a.face, a.request->code, std::min(codePoints, a.textPoints),
                                      std::max(l.symbolWidth, symbolBox - 2 * gap), dpi);
        under = gap + a.face->lineHeight(codeLine.points, dpi);
    }
    l.width = std::max({symbolBox, textLine.width, codeLine.width});
    if (l.width > availableWidth) return std::nullopt;

    const int symbolHeight = s == Symbology::qr ? a.modules->rows * x : 0;
    // A QR symbol's height follows from its rows, so it has no room to give. For bars the width
    // rule can win: a 500-dot symbol needs 75 dots, more than the 50.75 that 6.35 mm makes at 203
    // dpi.
    const int shortest = s == Symbology::qr ? symbolHeight
                                            : std::max(dotsReaching(shortestBarMillimetres, dpi),
                                                       static_cast<int>(std::ceil(0.15 * l.symbolWidth)));
    int wanted = shortest;
    if (isGtin(s)) {
        const double barMillimetres = s == Symbology::ean8 ? 18.23 : 22.85;
        // The nominal height grows with the module: at 203 dpi x = 3 is 0.375 mm, 1.14 times
        // nominal, so 22.85 mm becomes about 26 mm or 208 dots.
        wanted = std::max(shortest, nearestDots(barMillimetres * (x * 25.4 / dpi) / nominalGtinModule, dpi));
    } else if (s != Symbology::qr) {
        wanted = std::max(shortest, l.symbolWidth / 2);
    }
    const int room = availableHeight - textBlock - under;
    if (room < shortest) return std::nullopt;
    // Bars give up height down to `shortest` before the try fails; with shortestBars set they
    // start there, so that tooLarge can state a minimum.
    l.barHeight = a.shortestBars ? shortest : std::min(wanted, room);
    l.height = textBlock + l.barHeight + under;

    l.symbolLeft = (l.width - symbolBox) / 2 + l.quietLeft;
    l.symbolTop = textBlock;
    for (size_t i = 0; i < l.bars.size(); ++i) {
        labelpage::DotRect& bar = l.bars[i];
        bar.x0 += l.symbolLeft;
        bar.x1 += l.symbolLeft;
        // QR rectangles already have their rows and are just shifted, while linear bars get their
        // heights here. barModules is empty for QR and must not be indexed on that path.
        if (s == Symbology::qr) {
            bar.y0 += l.symbolTop;
            bar.y1 += l.symbolTop;
        } else {
            bar.y0 = l.symbolTop;
            bar.y1 = l.symbolTop + l.barHeight + (isGuardModule(s, barModules[i]) ? l.guardDescent : 0);
        }
    }
    if (!textLine.text.empty()) l.texts.push_back({(l.width - textLine.width) / 2, 0, textLine.points, textLine.text});
    const int barBottom = l.symbolTop + l.barHeight;
    if (isGtin(s)) {
        // Ascent less digit height is the space above a digit within its line. Taking it off puts
        // the tops of the digits, not of the line, digitGap below the bars.
        const int lineTop =
            barBottom + digitGap - (a.face->ascent(digitPoints, dpi) - a.face->digitHeight(digitPoints, dpi));
        auto place = [&](size_t digit, int leftEdge, int cellWidth, double points, int top) {
            const std::string one(1, l.code[digit]);
            const int advance = a.face->widthOf(one, points, dpi);
            l.texts.push_back({leftEdge + (cellWidth - advance) / 2, top, points, one});
        };
        for (const DigitPlace& p : digitPlaces(s))
            place(p.digit, l.symbolLeft + p.module * x, 7 * x, digitPoints, lineTop);
        const double outside =
            s == Symbology::upca ? std::max(labeltype::smallestPoints, digitPoints * 0.75) : digitPoints;
        const int outsideTop = lineTop + (a.face->digitHeight(digitPoints, dpi) - a.face->digitHeight(outside, dpi));
        if (s != Symbology::ean8) {
            const int advance = a.face->widthOf(std::string(1, l.code[0]), outside, dpi);
            // One module stays clear between the digit and the first bar. With the digit's own
            // advance as the cell width, the centring in `place` adds nothing.
            place(0, l.symbolLeft - x - advance, advance, outside, outsideTop);
        }
        if (s == Symbology::upca) {
            const int advance = a.face->widthOf(std::string(1, l.code[11]), outside, dpi);
            place(11, l.symbolLeft + l.symbolWidth + x, advance, outside, outsideTop);
        }
    } else {
        // Centred on the bars; the offset is negative when the code line is wider than they are.
        l.texts.push_back(
            {l.symbolLeft + (l.symbolWidth - codeLine.width) / 2, barBottom + gap, codeLine.points, codeLine.text});
    }
    return l;
}

// The label at X with the text line as large as the width and the height
// allow, from 10 pt down to 6 pt (the code line no larger than it).
std::optional<LabelLayout> layoutAtAnyTextSize(const Attempt& a, int x, int availableWidth, int availableHeight) {
    // The text gives way before the module does: fitOn goes to a smaller module only after every
    // text size has failed here. Without a text line the loop still matters, as it lowers the code
    // line's limit below 8 pt.
    Attempt smaller = a;
    for (smaller.textPoints = largestTextPoints; smaller.textPoints >= labeltype::smallestPoints;
         smaller.textPoints -= 1) {
        if (auto layout = layoutAt(smaller, x, availableWidth, availableHeight)) return layout;
    }
    return std::nullopt;
}

struct Fitted {
    std::optional<LabelLayout> layout;
    bool turned = false;
};

// The largest module from `most` down to `least` that fits the area, upright
// or (on portrait stock) turned, the larger of the two; upright on a tie.
Fitted fitOn(const Attempt& a, const LabelStock& stock, int least, int most) {
    const Area area = usableArea(stock);
    Fitted best;
    const bool portrait = stock.height > stock.width;
    for (const bool turned : {false, true}) {
        if (turned && !portrait) break;
        // Turned, the label's width runs along the stock's height, so the two sides of the area
        // swap.
        const int w = turned ? area.height : area.width;
        const int h = turned ? area.width : area.height;
        for (int x = most; x >= least; --x) {
            auto layout = layoutAtAnyTextSize(a, x, w, h);
            if (!layout) continue;
            if (!best.layout || layout->moduleDots > best.layout->moduleDots) {
                best.layout = std::move(layout);
                best.turned = turned;
            }
            // Modules are tried downwards, so the first fit is the largest for this orientation.
            break;
        }
    }
    return best;
}

// Rounding to whole hundredths first lets a carry reach the inches, and the added zero keeps two
// decimals: 822 dots at 203 dpi are 405 hundredths, "4.05".
std::string inches(int dots, int dpi) {
    const long hundredths = std::lround(dots * 100.0 / dpi);
    std::string whole = std::to_string(hundredths / 100);
    const long part = hundredths % 100;
    return whole + "." + (part < 10 ? "0" : "") + std::to_string(part);
}

// std::to_string writes six decimals; cutting the zeros and then a bare point turns 2.250000 into
// "2.25" and 4.000000 into "4".
std::string stockInWords(const CommonStock& common) {
    auto number = [](double v) {
        std::string t = std::to_string(v);
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
        return t;
    };
    return number(common.widthInches) + " x " + number(common.heightInches) + " in (" + std::string(common.name) + ")";
}

// The smallest module's label in words, for a refusal.
std::string tooLarge(const Attempt& a, const LabelStock& stock, int least) {
    std::string needs;
    Attempt smallest = a;
    smallest.shortestBars = true;
    // If even this layout fails, the sentence goes out without its "needs" part.
    if (auto unlimited = layoutAt(smallest, least, widestModule, widestModule))
        needs = " needs " + inches(unlimited->width, stock.dotsPerInch) + " x " +
                inches(unlimited->height, stock.dotsPerInch) + " in";
    const std::string title(symbology::symbologyTitle(a.modules->symbology));
    std::string words = "the label of " + quotedForMessage(a.request->code) + " in " + title + needs +
                        " at its smallest module (" + std::to_string(least) + " dots), more than the " +
                        inches(stock.width, stock.dotsPerInch) + " x " + inches(stock.height, stock.dotsPerInch) +
                        " in stock holds";
    // The first stock that fits is named as the smallest, so commonStocks must list them from
    // small to large. They are tried at the same resolution and at the smallest module.
    for (const CommonStock& common : commonStocks())
        if (fitOn(a, stockOf(common, stock.dotsPerInch), least, least).layout)
            return words + "; the smallest common stock that takes it is " + stockInWords(common);
    return words + "; no common label stock takes it";
}

}  // namespace

LayoutResult layoutLabel(const LabelRequest& request, const LabelStock& stock, const labeltype::TypeFace& face) {
    LayoutResult result;
    if (!face.loaded()) {
        result.refusal = "the label's typeface cannot be read: " + face.problem();
        return result;
    }
    // The resolution is a divisor further on, so zero has to be turned away before any measuring.
    if (stock.dotsPerInch <= 0 || stock.width <= 0 || stock.height <= 0) {
        result.refusal = "the stock has no size at its resolution";
        return result;
    }
    Attempt attempt{&request, nullptr, &face, stock.dotsPerInch};
    std::optional<Symbology> chosen = symbology::fixedSymbology(request.choice);
    symbology::EncodedSymbol encoded;
    // Without a fixed symbology a valid GTIN goes by its length: 13 digits to EAN-13, 12 to UPC-A,
    // otherwise EAN-8. Other codes get Code 39 if it can hold them and fits the stock at its
    // smallest module, else Code 128.
    if (!chosen) {
        if (symbology::isValidGtin(request.code)) {
            chosen = request.code.size() == 13   ? Symbology::ean13
                     : request.code.size() == 12 ? Symbology::upca
                                                 : Symbology::ean8;
        } else {
            chosen = Symbology::code128;
            if (symbology::code39Holds(request.code)) {
                encoded = symbology::encodeSymbol(request.code, Symbology::code39);
                attempt.modules = &encoded.modules;
                const int least = moduleRange(Symbology::code39, stock.dotsPerInch).least;
                if (encoded.encoded && fitOn(attempt, stock, least, least).layout) chosen = Symbology::code39;
            }
        }
    }
    // A Code 39 trial that was kept is reused. If Code 128 won, or nothing has been encoded yet,
    // the code is encoded now.
    if (!encoded.encoded || encoded.modules.symbology != *chosen)
        encoded = symbology::encodeSymbol(request.code, *chosen);
    if (!encoded.encoded) {
        result.refusal = encoded.refusal;
        return result;
    }
    attempt.modules = &encoded.modules;

    const ModuleRange range = moduleRange(*chosen, stock.dotsPerInch);
    const int size = std::clamp(request.size, 1, labelSizes);
    // Size 1 is the smallest module and each step adds a dot: with a least module of 3, size 3
    // asks for 5 dots.
    const int asked = range.least + size - 1;
    const Fitted fitted = fitOn(attempt, stock, range.least, std::min(asked, range.most));
    if (!fitted.layout) {
        result.refusal = tooLarge(attempt, stock, range.least);
        return result;
    }
    LabelLayout& l = result.layout;
    l = *fitted.layout;
    // Worked back from the module that fitted, so it tells the size really used: module 4 with a
    // least of 3 is size 2.
    l.size = l.moduleDots - range.least + 1;
    if (l.size < size)
        l.notes.insert(
            l.notes.begin(),
            "size " + std::to_string(size) + " does not fit " +
                (asked > range.most ? "the module range of " + std::string(symbology::symbologyTitle(*chosen))
                                    : "on the " + inches(stock.width, stock.dotsPerInch) + " x " +
                                          inches(stock.height, stock.dotsPerInch) + " in stock") +
                ": the label is printed at size " + std::to_string(l.size));
    l.pageWidth = stock.width;
    l.pageHeight = stock.height;
    l.quarterTurn = fitted.turned;
    const Area area = usableArea(stock);
    // The layout keeps its upright coordinates; a quarter turn swaps just the space it takes on
    // the page.
    const int onPageWidth = l.quarterTurn ? l.height : l.width;
    const int onPageHeight = l.quarterTurn ? l.width : l.height;
    // Centred in the usable area, not on the page, so unequal margins move the label off the
    // page's middle.
    l.left = area.left + (area.width - onPageWidth) / 2;
    l.top = area.top + (area.height - onPageHeight) / 2;
    result.laidOut = true;
    return result;
}

}  // namespace tav::labellayout
