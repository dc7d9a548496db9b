/*
 * Makes the choices for a run from what a printer reports, and puts refusals into words. The
 * functions keep no state and work only on their arguments. For rendered pages, the medium and
 * resolution that chosenMedia and chosenResolution return are the kind of values renderingRefusal
 * checks against the limits in the header. The printer's state is judged apart from that:
 * stateCause filters the reasons by severity and joins the wording of those that stop a run.
 */
#include "platform/linux/printer/printer_capabilities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tav {

namespace {

// Two sizes within a millimetre are one size.
constexpr int sizeSlack = 100;

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The limit itself still counts as equal: 21000 and 21100 match, 21000 and 21101 do not.
bool near(int a, int b) {
    // A printer's sizes may be any int: the difference is taken wider.
    return std::llabs(static_cast<long long>(a) - b) <= sizeSlack;
}

bool sameSize(const labelpage::PageMedia& a, const labelpage::MediaSize& b) {
    return near(a.width, b.width) && near(a.height, b.height);
}

// Takes off one suffix at most, so "media-empty-error" becomes "media-empty" and a bare keyword
// comes back as it was.
std::string withoutSeverity(std::string reason) {
    for (const char* suffix : {"-error", "-warning", "-report"}) {
        if (reason.ends_with(suffix)) return reason.substr(0, reason.size() - std::string(suffix).size());
    }
    return reason;
}

// A reason without a suffix is treated like an error, and so is a keyword unknown here. The
// harmless ones are compared without their suffix, so "other-error" does not block either.
bool blocks(const std::string& reason) {
    if (reason.ends_with("-warning") || reason.ends_with("-report")) return false;
    const std::string bare = withoutSeverity(reason);
    for (const char* harmless : {"none", "connecting-to-device", "cups-waiting-for-job-completed", "other",
                                 "moving-to-paused", "cups-missing-filter-warning"}) {
        if (bare == harmless) return false;
    }
    return true;
}

}  // namespace

bool sameMediaSize(const labelpage::PageMedia& a, const labelpage::PageMedia& b) {
    return near(a.width, b.width) && near(a.height, b.height);
}

PrinterFormat chosenFormat(const PrinterCapabilities& printer, PrinterFormat setting) {
    if (setting != PrinterFormat::automatic) return setting;
    if (printer.rawQueue) return PrinterFormat::escp;
    // A printer that lists no formats at all also ends up with ESC/P, since all_of is true for an
    // empty list.
    const bool onlyRaw = std::all_of(printer.formats.begin(), printer.formats.end(),
                                     [](const std::string& f) { return f == rawFormat; });
    return onlyRaw ? PrinterFormat::escp : PrinterFormat::raster;
}

std::optional<std::string> renderedFormat(const PrinterCapabilities& printer) {
    // PWG raster without "black_1" is not enough: such a printer gets PNG if it takes that, and
    // otherwise nothing.
    if (has(printer.formats, pwgRasterFormat) && has(printer.rasterTypes, "black_1")) return pwgRasterFormat;
    if (has(printer.formats, pngFormat)) return pngFormat;
    return std::nullopt;
}

MediaChoice chosenMedia(const PrinterCapabilities& printer, const std::string& wanted) {
    if (wanted.empty()) {
        if (!printer.mediaReady.empty()) return {printer.mediaReady.front(), {}};
        if (printer.mediaDefault) return {printer.mediaDefault, {}};
        return {std::nullopt, "the printer names no media it has ready; set TAVOMIRE_MEDIA"};
    }
    // The size is needed for the second search, but it is checked first, so a name that gives no
    // size is refused even if the printer lists that very name.
    const auto size = labelpage::mediaSizeOfName(wanted);
    if (!size) return {std::nullopt, "the media " + wanted + " is no PWG media name"};
    // The ready media first, as they carry the margins of what is loaded.
    for (const auto* list : {&printer.mediaReady, &printer.mediaKnown}) {
        for (const labelpage::PageMedia& m : *list)
            if (m.name == wanted) return {m, {}};
    }
    // Sizes are compared only after both lists were searched by name, so an exact name among the
    // known media beats a ready one that merely has the same size.
    for (const auto* list : {&printer.mediaReady, &printer.mediaKnown}) {
        for (const labelpage::PageMedia& m : *list)
            if (sameSize(m, *size)) return {m, {}};
    }
    return {std::nullopt, "the printer has no media " + wanted + " (lpoptions or the printer's own list names them)"};
}

std::optional<labelpage::Resolution> chosenResolution(const PrinterCapabilities& printer) {
    const auto& pwg = printer.rasterResolutions;
    // A default outside the raster list is passed over: with a default of 600 x 600 and a list of
    // 300 x 300 and 203 x 203, the result is 300 x 300. An empty list does not constrain the
    // default.
    if (printer.defaultResolution &&
        (pwg.empty() || std::find(pwg.begin(), pwg.end(), *printer.defaultResolution) != pwg.end())) {
        return printer.defaultResolution;
    }
    if (!pwg.empty()) return pwg.front();
    return std::nullopt;
}

namespace {

std::string inches(int hundredthsOfMm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hundredthsOfMm / 2540.0);
    return text;
}

}  // namespace

// The checks run in this order for a reason: once resolution and sides are within bounds, a side
// has at most 48 x 2400 = 115200 dots, so the product below fits a long long with ease.
std::optional<std::string> renderingRefusal(const labelpage::PageMedia& media, labelpage::Resolution resolution) {
    const auto within = [](long long value, long long low, long long high) { return value >= low && value <= high; };
    if (!within(resolution.x, minDpi, maxDpi) || !within(resolution.y, minDpi, maxDpi)) {
        const std::string dpi = resolution.x == resolution.y
                                    ? std::to_string(resolution.x)
                                    : std::to_string(resolution.x) + " x " + std::to_string(resolution.y);
        return "the printer says it prints at " + dpi + " dpi; pages are drawn at " + std::to_string(minDpi) + " to " +
               std::to_string(maxDpi) + " dpi";
    }
    if (!within(media.width, minMediaSide, maxMediaSide) || !within(media.height, minMediaSide, maxMediaSide)) {
        return "the printer says its media " + media.name + " is " + inches(media.width) + " x " +
               inches(media.height) + " in; pages are drawn on media of " + inches(minMediaSide) + " to " +
               inches(maxMediaSide) + " in a side";
    }
    // Dots are the side in inches times the resolution, rounded down: 10160 at 203 dpi is 812. A
    // sheet of 48 x 48 inches passes at 300 dpi with 207360000 dots but is refused at 600 dpi with
    // 829440000.
    const long long across = static_cast<long long>(media.width) * resolution.x / 2540;
    const long long down = static_cast<long long>(media.height) * resolution.y / 2540;
    if (across * down > maxPagePixels) {
        return "a page of " + media.name + " at " + std::to_string(resolution.x) + " dpi is " + std::to_string(across) +
               " x " + std::to_string(down) + " dots, more than " + std::to_string(maxPagePixels) + " a page";
    }
    return std::nullopt;
}

std::string reasonWords(const std::string& reason) {
    const std::string bare = withoutSeverity(reason);
    struct Words {
        const char* reason;
        const char* words;
    };
    static const Words known[] = {
        {"media-empty", "out of labels"},
        {"media-needed", "out of labels"},
        {"media-jam", "a label is jammed"},
        {"door-open", "a door is open"},
        {"cover-open", "the cover is open"},
        {"offline", "the printer is off line"},
        {"paused", "the printer is paused"},
        {"shutdown", "the printer is shut down"},
        {"toner-empty", "out of toner"},
        {"marker-supply-empty", "out of ink or ribbon"},
        {"input-tray-missing", "the paper tray is missing"},
    };
    for (const Words& w : known) {
        if (bare != w.reason) continue;
        // The keyword is kept where the words do not already say it.
        const std::string words = w.words;
        // The search uses the reason with its suffix: "paused" gives "the printer is paused",
        // while "paused-error" gives "the printer is paused (paused-error)".
        return words.find(reason) != std::string::npos ? words : words + " (" + reason + ")";
    }
    return "the printer reports " + reason;
}

// Reasons that block come first, joined by "; ", and refuse a run even if the printer is not
// stopped. The stopped state speaks only when none of them does, so a stopped printer with mere
// warnings is still refused.
std::optional<std::string> stateCause(const PrinterCapabilities& printer) {
    std::string cause;
    for (const std::string& reason : printer.stateReasons) {
        if (!blocks(reason)) continue;
        if (!cause.empty()) cause += "; ";
        cause += reasonWords(reason);
    }
    if (!cause.empty()) return cause;
    if (printer.stopped) {
        return "the printer is stopped" +
               (printer.stateMessage.empty() ? std::string() : " (" + printer.stateMessage + ")");
    }
    return std::nullopt;
}

}  // namespace tav
