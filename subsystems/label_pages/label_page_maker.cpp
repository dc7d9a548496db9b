/*
 * Turns one label into a page of black and white dots for given media, and turns printers' raw
 * answers into plain values. makePage is the way in: it has faceReady supply the typeface, picks
 * the stock, lets makeOn set two lines of text or have renderLabel make the symbol's page, and
 * last brings the rows to the feed's resolution. The page comes back with its notes, or a refusal
 * in words stands in its place. Reading answers and encoding pages need no typeface, so they work
 * even when the font could not be read.
 */
#include "subsystems/label_pages/label_page_maker.h"

#include <algorithm>
#include <string_view>

#include "platform/cp437.h"
#include "subsystems/label_languages/device_id.h"
#include "subsystems/label_languages/epl2_configuration.h"
#include "subsystems/label_languages/epl2_label.h"
#include "subsystems/label_languages/zpl_configuration.h"
#include "subsystems/label_languages/zpl_host_identification.h"
#include "subsystems/label_languages/zpl_host_status.h"
#include "subsystems/label_languages/zpl_label.h"
#include "subsystems/label_layout/label_layout.h"
#include "subsystems/label_pages/label_render.h"
#include "subsystems/label_type/text_fit.h"

namespace tav::labelpages {

namespace {

// The size tried first; fitLine goes down from here by half points to its own smallest size.
constexpr double textOnlyPoints = 10;
// Blank kept on each side inside the stock's own margins.
constexpr double edgeMillimetres = 1;

// Gives a view into the caller's text, not a copy, so that text must outlive the result. A line of
// nothing but blanks comes out empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A label without a bar code: its text line above its code, each set to fit
// the stock's printable width, the two centred on it.
labelpage::MadePage textOnlyPage(const labellayout::LabelRequest& request, const labellayout::LabelStock& stock,
                                 const labeltype::TypeFace& face) {
    labelpage::MadePage made;
    const int dpi = stock.dotsPerInch;
    const int edge = labellayout::dotsReaching(edgeMillimetres, dpi);
    const int left = stock.leftMargin + edge, top = stock.topMargin + edge;
    // The edge is taken off twice, once for each side: 400 dots with margins of 10 and an edge of
    // 8 leave 364. Narrow stock can bring this to zero or below, which is refused further down,
    // before a page is made.
    const int width = stock.width - stock.leftMargin - stock.rightMargin - 2 * edge;
    const int height = stock.height - stock.topMargin - stock.bottomMargin - 2 * edge;
    std::vector<labeltype::FittedLine> lines;
    // The order here is the order on the label, text line first. An empty one takes no line at
    // all, so the other is centred alone.
    for (const std::string& text : {request.text, request.code}) {
        if (text.empty()) continue;
        lines.push_back(labeltype::fitLine(face, text, textOnlyPoints, width, dpi));
        // A cut line does not refuse the label; the note quotes what is really printed.
        if (lines.back().cut)
            made.notes.push_back("the text is too long for the stock: it is printed as \"" + lines.back().text + "\"");
    }
    // Each line may have been fitted to a different size, so the heights are added line by line at
    // each one's own points.
    int total = 0;
    for (const labeltype::FittedLine& line : lines) total += face.lineHeight(line.points, dpi);
    // Both directions are tested here because fitLine looks at width alone and never at how many
    // lines there are.
    if (width <= 0 || total > height) {
        made.refusal = "the text of the label does not fit the stock's printable area";
        return made;
    }
    labelpage::PageBitmap page(stock.width, stock.height);
    // Half of the height left over goes above the first line: 200 dots of height and 60 of text
    // start 70 dots below top.
    int y = top + (height - total) / 2;
    for (const labeltype::FittedLine& line : lines) {
        const labeltype::TextImage image = face.render(line.text, line.points, dpi);
        const int x = left + (width - image.width) / 2;
        // The text image is copied dot by dot, each black one as a rectangle one dot wide and high
        // whose right and bottom edges are exclusive.
        for (int row = 0; row < image.height; ++row)
            for (int col = 0; col < image.width; ++col)
                if (image.blackAt(col, row)) page.fill({x + col, y + row, x + col + 1, y + row + 1});
        // The step equals the height of the image just drawn, since render and lineHeight round
        // the same two metrics; so the lines end where total said they would.
        y += face.lineHeight(line.points, dpi);
    }
    made.page.emplace(std::move(page));
    return made;
}

// Where a label on sheet media is laid out: the smallest common stock that
// fits the sheet's printable area and takes the label at its size; else the
// smallest that takes it at all; else the largest, whose refusal is the
// label's.
labellayout::LabelStock stockOnSheet(const labellayout::LabelRequest& request, const labelpage::PageMedia& sheet,
                                     labelpage::Resolution resolution, const labeltype::TypeFace& face) {
    // The sheet itself read as a stock; it gives the printable area and is the answer when no
    // common stock fits inside.
    const labellayout::LabelStock page = labellayout::stockOfMedia(sheet, resolution);
    const int printableWidth = page.width - page.leftMargin - page.rightMargin;
    const int printableHeight = page.height - page.topMargin - page.bottomMargin;
    std::optional<labellayout::LabelStock> fallen, last;
    // The first stock that holds the label at its size wins, so the search relies on
    // commonStocks() running from small to large.
    for (const labellayout::CommonStock& common : labellayout::commonStocks()) {
        const labellayout::LabelStock stock = labellayout::stockOf(common, resolution.x);
        // Width is held against width and height against height; a stock is not tried turned on
        // the sheet.
        if (stock.width > printableWidth || stock.height > printableHeight) continue;
        last = stock;
        const labellayout::LayoutResult laid = labellayout::layoutLabel(request, stock, face);
        if (!laid.laidOut) continue;
        // A layout may succeed at a smaller size than asked, so success alone is not enough. The
        // wish is clamped first: a size of 0 counts as 1, and one above labelSizes as the largest,
        // or such a request could never match.
        if (laid.layout.size == std::clamp(request.size, 1, labellayout::labelSizes)) return stock;
        // Kept from the first success only, so later and larger stocks do not replace it.
        if (!fallen) fallen = stock;
    }
    if (fallen) return *fallen;
    return last.value_or(page);
}

// A page laid out in square dots of the resolution across, brought to the
// resolution down the feed where that differs (a 9-pin driver's 120 x 72
// dpi): each row the nearest of the page's. The bars of a label not turned
// stand across the rows, so their widths stay whole dots.
labelpage::PageBitmap rowsAt(const labelpage::PageBitmap& square, int dotsAcross, int dotsDown) {
    // The height is scaled and rounded to the nearest row: 144 rows at 120 x 72 give (10368 + 60)
    // / 120 = 86. The product is taken in long long so that tall pages do not overflow an int.
    const int height =
        static_cast<int>((static_cast<long long>(square.height()) * dotsDown + dotsAcross / 2) / dotsAcross);
    labelpage::PageBitmap page(square.width(), height);
    for (int y = 0; y < height; ++y) {
        // The source row is the one under the middle of row y: at 120 x 72, rows 0, 1, 2 and 3
        // take rows 0, 2, 4 and 5. The minimum keeps the last row on the page when the height was
        // rounded up.
        const int from = std::min(square.height() - 1,
                                  static_cast<int>((static_cast<long long>(2 * y + 1) * dotsAcross) / (2 * dotsDown)));
        for (int x = 0; x < square.width();) {
            if (!square.black(x, from)) {
                ++x;
                continue;
            }
            // A whole run of black is found first and filled in one call; x then goes on from the
            // run's end.
            int to = x;
            while (to < square.width() && square.black(to, from)) ++to;
            page.fill({x, y, to, y + 1});
            x = to;
        }
    }
    return page;
}

}  // namespace

// The blanks are taken off while the text is still in code page 437, one byte a character. The
// code is converted as it stands, blanks included.
labellayout::LabelRequest layoutRequestOf(const PrinterLabel& label) {
    labellayout::LabelRequest request;
    request.code = cp437::toUtf8(label.code);
    request.text = cp437::toUtf8(trimmed(label.text));
    request.choice = label.symbology;
    request.size = label.size;
    return request;
}

LaidOutPageMaker::LaidOutPageMaker(std::vector<uint8_t> fontBytes, std::string fontProblem)
    : fontBytes_(std::move(fontBytes)), problem_(std::move(fontProblem)) {
    // The font is opened at once; the result can be ignored because a failure stays in problem_
    // and makePage asks again.
    faceReady();
}

LaidOutPageMaker::LaidOutPageMaker(std::function<FontFile()> readFont) : readFont_(std::move(readFont)) {}

// Called before each use of face_. The members are mutable because makePage is const and yet may
// be the call that reads the font.
bool LaidOutPageMaker::faceReady() const {
    if (readFont_) {
        FontFile file = readFont_();
        // Cleared so that the font is read once, whether or not that succeeded.
        readFont_ = nullptr;
        fontBytes_ = std::move(file.bytes);
        problem_ = std::move(file.problem);
    }
    // This must come before the test of face_: a face that failed to load is still held there, and
    // problem_ is what tells it from a good one.
    if (!problem_.empty()) return false;
    if (face_) return true;
    // The face reads from fontBytes_ for as long as it lives, so the bytes stay in the member and
    // must not change once face_ exists.
    face_ = std::make_unique<labeltype::TypeFace>(fontBytes_);
    if (!face_->loaded()) problem_ = "the labels' typeface cannot be read: " + face_->problem();
    return problem_.empty();
}

LaidOutPageMaker::~LaidOutPageMaker() = default;

labelpage::MadePage LaidOutPageMaker::makePage(const PrinterLabel& label, const labelpage::PageMedia& media,
                                               labelpage::Resolution resolution) const {
    if (!faceReady()) return {std::nullopt, problem_, {}};
    labelpage::MadePage made =
        makeOn(label, labelpage::isSheet(media) ? stockOnSheet(layoutRequestOf(label), media, resolution, *face_)
                                                : labellayout::stockOfMedia(media, resolution));
    // A refusal has no page to bring over, and the tests for zero keep rowsAt from dividing by it.
    if (made.page && resolution.y != resolution.x && resolution.x > 0 && resolution.y > 0)
        made.page = rowsAt(*made.page, resolution.x, resolution.y);
    return made;
}

// Needs faceReady() to have returned true, since face_ is dereferenced unchecked.
labelpage::MadePage LaidOutPageMaker::makeOn(const PrinterLabel& label, const labellayout::LabelStock& stock) const {
    const labellayout::LabelRequest request = layoutRequestOf(label);
    if (!label.barCodes) return textOnlyPage(request, stock, *face_);
    RenderedLabel rendered = renderLabel(request, stock, *face_);
    labelpage::MadePage made;
    // Taken before the page is looked at, so a label refused after its layout keeps its notes too.
    made.notes = std::move(rendered.layout.notes);
    if (!rendered.page) {
        made.refusal = std::move(rendered.refusal);
        return made;
    }
    made.page = std::move(rendered.page);
    return made;
}

std::string LaidOutPageMaker::encodeLabel(const labelpage::PageBitmap& page,
                                          labelpage::PrinterLanguage language) const {
    if (language == labelpage::PrinterLanguage::epl2) return labellang::epl2Label(page);
    return labellang::zplLabel(page, labellang::ZplGraphicEncoding::compressedHex);
}

labelpage::HostStatusWord LaidOutPageMaker::hostStatusOf(std::string_view received) const {
    labelpage::HostStatusWord word;
    word.whole = labellang::zplHostStatusComplete(received);
    // There are three outcomes: an answer not yet whole, a whole one that does not parse and
    // leaves the other fields at their defaults, and a parsed one that fills them.
    if (!word.whole) return word;
    const auto status = labellang::parseZplHostStatus(received);
    if (!status) return word;
    word.formatsInBuffer = status->formatsInBuffer;
    // A length of zero or less is not passed on as a length; the field keeps its default.
    if (status->labelLengthDots > 0) word.labelLengthDots = status->labelLengthDots;
    word.faults = labellang::zplHostStatusFaults(*status);
    return word;
}

labelpage::StockWord LaidOutPageMaker::resolutionOfIdentification(std::string_view received) const {
    labelpage::StockWord word;
    // Whether the answer is whole and what it says are found separately, so a whole answer may
    // still carry no value.
    word.whole = labellang::zplHostIdentificationComplete(received);
    if (const auto identification = labellang::parseZplHostIdentification(received))
        word.value = identification->dotsPerInch;
    return word;
}

labelpage::StockWord LaidOutPageMaker::printWidthOfConfiguration(std::string_view received) const {
    labelpage::StockWord word;
    word.whole = labellang::zplConfigurationComplete(received);
    if (const auto configuration = labellang::parseZplConfiguration(received))
        word.value = configuration->printWidthDots;
    return word;
}

labelpage::LabelSizeWord LaidOutPageMaker::labelSizeOfEpl2Configuration(std::string_view received) const {
    labelpage::LabelSizeWord word;
    // Here parsing is the only test: an answer that does not parse, for whatever reason, leaves
    // whole at its default.
    if (const auto configuration = labellang::parseEpl2Configuration(received)) {
        word.whole = true;
        word.widthDots = configuration->widthDots;
        word.lengthDots = configuration->lengthDots;
    }
    return word;
}

labelpage::DeviceLanguage LaidOutPageMaker::languageOfDeviceId(std::string_view answer) const {
    const labellang::DeviceId id = labellang::parseDeviceId(answer);
    labelpage::DeviceLanguage named;
    switch (labellang::labelLanguageOf(id)) {
    case labellang::LabelLanguage::zpl: named.language = labelpage::PrinterLanguage::zpl; break;
    case labellang::LabelLanguage::epl2: named.language = labelpage::PrinterLanguage::epl2; break;
    // The language stays at its default, while the model is still handed over below.
    case labellang::LabelLanguage::none: break;
    }
    named.model = id.model;
    return named;
}

}  // namespace tav::labelpages
