/*
 * Builds the IPP request for a printer's attributes and turns the answer into a
 * PrinterCapabilities. The small readers look an attribute up by name and type through the
 * CupsLibrary they are given, and yield an empty list or a fallback value when it is absent. Media
 * take the longest path: they are read from collections, or from plain keywords where there are
 * none, and are then matched by size against the printer's known media, so that what stays in the
 * result has a name. No state is kept between calls.
 */
#include "platform/linux/printer/printer_attributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <type_traits>

namespace tav {

namespace {

using labelpage::PageMedia;

// Dots per inch of a count per centimetre, held within int.
int perInch(int perCm) {
    // The clamp has to come before the rounding, as 2.54 times a large int no longer fits an int:
    // 1000000000 per centimetre is held at 2000000000.
    const double dpi = std::clamp(perCm * 2.54, -2e9, 2e9);
    // Rounding rather than cutting restores the usual figures: 118 per centimetre is 299.72 and
    // becomes 300, and 80 is 203.2 and becomes 203.
    return static_cast<int>(std::lround(dpi));
}

// A value list of another type is not found under IPP_TAG_RESOLUTION, so it reads as empty. The
// printer's order is kept, because callers take the first entry as the preferred one.
std::vector<labelpage::Resolution> resolutions(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<labelpage::Resolution> out;
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_RESOLUTION);
    for (int i = 0; a && i < cups.ippGetCount(a); ++i) {
        int y = 0;
        // The units come as the printer sent them, any byte: read as a number
        // of the enumeration's own size, and a resolution in units other than
        // per inch or per centimetre is none.
        std::underlying_type_t<ipp_res_t> units = IPP_RES_PER_INCH;
        // The call below writes an ipp_res_t through a pointer to this integer, so the two must
        // have the same size.
        static_assert(sizeof units == sizeof(ipp_res_t));
        const int x = cups.ippGetResolution(a, i, &y, reinterpret_cast<ipp_res_t*>(&units));
        if (units == IPP_RES_PER_CM) {
            out.push_back({perInch(x), perInch(y)});
        } else if (units == IPP_RES_PER_INCH) {
            out.push_back({x, y});
        }
    }
    return out;
}

// A media-col collection: its size, name and margins.
std::optional<PageMedia> mediaOfCollection(const CupsLibrary& cups, ipp_t* col) {
    ipp_attribute_t* sizeAttribute = cups.ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    if (!sizeAttribute) return std::nullopt;
    ipp_t* size = cups.ippGetCollection(sizeAttribute, 0);
    // A range of sizes (custom media) names no one size.
    ipp_attribute_t* x = cups.ippFindAttribute(size, "x-dimension", IPP_TAG_INTEGER);
    ipp_attribute_t* y = cups.ippFindAttribute(size, "y-dimension", IPP_TAG_INTEGER);
    if (!x || !y) return std::nullopt;
    PageMedia m;
    // Sides are in hundredths of a millimetre: a label 4 inches wide has a width of 10160.
    m.width = cups.ippGetInteger(x, 0);
    m.height = cups.ippGetInteger(y, 0);
    const std::vector<std::string> name = attributeStrings(cups, col, "media-size-name");
    const std::vector<std::string> key = attributeStrings(cups, col, "media-key");
    // The size name wins over the media key. With neither, the name stays empty, which marks the
    // entry for the lookup by size in capabilitiesOfAnswer.
    m.name = !name.empty() ? name.front() : !key.empty() ? key.front() : std::string();
    m.leftMargin = attributeInteger(cups, col, "media-left-margin", 0);
    // Named or not here; a nameless one is named from the printer's list.
    m.rightMargin = attributeInteger(cups, col, "media-right-margin", 0);
    m.topMargin = attributeInteger(cups, col, "media-top-margin", 0);
    m.bottomMargin = attributeInteger(cups, col, "media-bottom-margin", 0);
    return m;
}

// Collections without one definite size are left out, so the result may be shorter than the
// printer's list. When it is empty, the caller turns to the keyword attribute for ready and
// default media.
std::vector<PageMedia> mediaOfCollections(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<PageMedia> out;
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_BEGIN_COLLECTION);
    for (int i = 0; a && i < cups.ippGetCount(a); ++i)
        if (auto m = mediaOfCollection(cups, cups.ippGetCollection(a, i))) out.push_back(*m);
    return out;
}

// Media named by keyword only: the size from the name, the margins the
// printer supports at least (the largest of each list, to stay printable).
std::vector<PageMedia> mediaOfNames(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<PageMedia> out;
    int margins[4] = {0, 0, 0, 0};
    const char* marginNames[4] = {"media-left-margin-supported", "media-right-margin-supported",
                                  "media-top-margin-supported", "media-bottom-margin-supported"};
    // One set of margins serves all the names, since a keyword carries none of its own. Left
    // margins of 300 and 500 give 500, and a list the printer does not send leaves 0.
    for (int k = 0; k < 4; ++k) {
        ipp_attribute_t* a = cups.ippFindAttribute(ipp, marginNames[k], IPP_TAG_INTEGER);
        for (int i = 0; a && i < cups.ippGetCount(a); ++i) margins[k] = std::max(margins[k], cups.ippGetInteger(a, i));
    }
    for (const std::string& n : attributeStrings(cups, ipp, name)) {
        // A keyword that yields no size is skipped. The margins are passed by position, so
        // marginNames must stay in the order left, right, top, bottom.
        if (const auto size = labelpage::mediaSizeOfName(n)) {
            out.push_back({n, size->width, size->height, margins[0], margins[1], margins[2], margins[3]});
        }
    }
    return out;
}

}  // namespace

// IPP_TAG_ZERO finds the attribute whatever its type, as strings come as keywords, names, texts or
// MIME types. Values that are not strings give null and are skipped.
std::vector<std::string> attributeStrings(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<std::string> out;
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    for (int i = 0; a && i < cups.ippGetCount(a); ++i) {
        const char* s = cups.ippGetString(a, i, nullptr);
        if (s) out.emplace_back(s);
    }
    return out;
}

// Only the first value counts, and a caller cannot tell an absent attribute from one that equals
// the fallback.
int attributeInteger(const CupsLibrary& cups, ipp_t* ipp, const char* name, int otherwise) {
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_INTEGER);
    return a ? cups.ippGetInteger(a, 0) : otherwise;
}

void addRequestedPrinterAttributes(const CupsLibrary& cups, ipp_t* request) {
    // Keep this list in step with the names read in capabilitiesOfAnswer: a printer need not send
    // an attribute that was not asked for, and it would then be read as absent.
    static const char* const wanted[] = {"document-format-supported",
                                         "pwg-raster-document-resolution-supported",
                                         "pwg-raster-document-type-supported",
                                         "printer-resolution-default",
                                         "media-col-ready",
                                         "media-ready",
                                         "media-col-default",
                                         "media-default",
                                         "media-col-database",
                                         "media-supported",
                                         "media-left-margin-supported",
                                         "media-right-margin-supported",
                                         "media-top-margin-supported",
                                         "media-bottom-margin-supported",
                                         "printer-state",
                                         "printer-state-reasons",
                                         "printer-state-message",
                                         "printer-make-and-model",
                                         "printer-is-accepting-jobs"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(std::size(wanted)), nullptr, wanted);
}

PrinterCapabilities capabilitiesOfAnswer(const CupsLibrary& cups, ipp_t* answer, bool cupsQueue) {
    PrinterCapabilities p;
    p.formats = attributeStrings(cups, answer, "document-format-supported");
    const std::vector<std::string> model = attributeStrings(cups, answer, "printer-make-and-model");
    // A queue that names no model counts as raw too. A printer that is not a CUPS queue never
    // does, whatever model it gives.
    p.rawQueue = cupsQueue && (model.empty() || model.front() == "Local Raw Printer");
    p.rasterResolutions = resolutions(cups, answer, "pwg-raster-document-resolution-supported");
    const auto defaults = resolutions(cups, answer, "printer-resolution-default");
    if (!defaults.empty()) p.defaultResolution = defaults.front();
    p.rasterTypes = attributeStrings(cups, answer, "pwg-raster-document-type-supported");
    p.mediaReady = mediaOfCollections(cups, answer, "media-col-ready");
    // Names are used only when no collection could be read, because a collection carries the
    // margins of that very medium while names share the largest ones.
    if (p.mediaReady.empty()) p.mediaReady = mediaOfNames(cups, answer, "media-ready");
    auto defaultMedia = mediaOfCollections(cups, answer, "media-col-default");
    if (defaultMedia.empty()) defaultMedia = mediaOfNames(cups, answer, "media-default");
    if (!defaultMedia.empty()) p.mediaDefault = defaultMedia.front();
    // Collections go in ahead of the keywords, so a search by size meets the entry with its own
    // margins first. The same medium may stand in the list twice.
    p.mediaKnown = mediaOfCollections(cups, answer, "media-col-database");
    for (const PageMedia& m : mediaOfNames(cups, answer, "media-supported")) p.mediaKnown.push_back(m);
    // A driver's ready media may come by size alone: they take the name the
    // printer gives that size.
    std::erase_if(p.mediaKnown, [](const PageMedia& m) { return m.name.empty(); });
    // Gives a nameless medium the name of the first known one of its size, and tells whether it
    // now has a name. It relies on the nameless entries having been removed from mediaKnown just
    // before, or an empty name could be copied.
    auto named = [&](PageMedia& m) {
        for (const PageMedia& known : p.mediaKnown) {
            if (m.name.empty() && sameMediaSize(known, m)) {
                m.name = known.name;
            }
        }
        return !m.name.empty();
    };
    std::erase_if(p.mediaReady, [&](PageMedia& m) { return !named(m); });
    if (p.mediaDefault && !named(*p.mediaDefault)) p.mediaDefault.reset();
    // A queue with a driver renders again at the device's resolution, which
    // is its default: the pages are drawn at that one.
    if (cupsQueue) p.rasterResolutions.clear();
    ipp_attribute_t* state = cups.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM);
    // An answer without a state counts as not stopped, so a printer that keeps silent about it is
    // not held back.
    p.stopped = state && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    for (const std::string& r : attributeStrings(cups, answer, "printer-state-reasons"))
        if (r != "none") p.stateReasons.push_back(r);
    const std::vector<std::string> message = attributeStrings(cups, answer, "printer-state-message");
    if (!message.empty()) p.stateMessage = message.front();
    return p;
}

}  // namespace tav
