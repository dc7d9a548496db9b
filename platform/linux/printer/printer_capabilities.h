#pragma once
// What a printer that takes jobs (an IPP printer, a CUPS queue) says it
// takes, as its attributes give it, and the choices made from it: the format
// of a run, the media and resolution of rendered pages, and whether its state
// lets a run begin. Pure logic: ipp_printer.cpp fills it from the printer.
#include <optional>
#include <string>
#include <vector>

#include "platform/label_page/page_media.h"
#include "platform/printer_destination.h"

namespace tav {

struct PrinterCapabilities {
    std::vector<std::string> formats;                        // document-format-supported
    bool rawQueue = false;                                   // a CUPS queue without a driver
    std::vector<labelpage::Resolution> rasterResolutions;    // pwg-raster-document-resolution-supported
    std::optional<labelpage::Resolution> defaultResolution;  // printer-resolution-default
    std::vector<std::string> rasterTypes;                    // pwg-raster-document-type-supported
    std::vector<labelpage::PageMedia> mediaReady;            // media-col-ready, else media-ready
    std::optional<labelpage::PageMedia> mediaDefault;        // media-col-default, else media-default
    std::vector<labelpage::PageMedia> mediaKnown;            // media-col-database, media-supported
    bool stopped = false;                                    // printer-state 5
    std::vector<std::string> stateReasons;                   // printer-state-reasons, without "none"
    std::string stateMessage;                                // printer-state-message
};

inline constexpr const char* pwgRasterFormat = "image/pwg-raster";
inline constexpr const char* pngFormat = "image/png";
inline constexpr const char* rawFormat = "application/octet-stream";

// Two sizes within a millimetre are one size.
bool sameMediaSize(const labelpage::PageMedia& a, const labelpage::PageMedia& b);

// escp or raster: the setting, or for automatic ESC/P to raw queues and to
// printers that take nothing but raw bytes.
PrinterFormat chosenFormat(const PrinterCapabilities& printer, PrinterFormat setting);

// The document format rendered pages go in: PWG raster where the printer
// takes 1-bit PWG raster, else PNG; nothing when it takes neither.
std::optional<std::string> renderedFormat(const PrinterCapabilities& printer);

struct MediaChoice {
    std::optional<labelpage::PageMedia> media;
    std::string cause;  // when there is none
};

// The media named (by name, or by size among the printer's own names, as a
// CUPS driver names sizes its own way), else the ready media, else the
// default.
MediaChoice chosenMedia(const PrinterCapabilities& printer, const std::string& wanted);

// The resolution of rendered pages: the default where PWG raster takes it,
// else the first PWG raster resolution, else the default; nothing when the
// printer names none.
std::optional<labelpage::Resolution> chosenResolution(const PrinterCapabilities& printer);

// What rendered pages may be: every printer prints within these
// resolutions (a 9-pin printer's driver: 60 or 72 dpi down the feed) and
// takes media within these sides.
inline constexpr int minDpi = 60, maxDpi = 2400;
inline constexpr int minMediaSide = 635, maxMediaSide = 121920;  // 1/100 mm: 0.25 in, 48 in
inline constexpr long long maxPagePixels = 1LL << 28;            // 32 MiB a page at 1 bit a dot

// Why pages of the media at the resolution are not drawn, in words that
// name the printer's claim ("the printer says it prints at 100000 dpi"), or
// nothing when they are within the bounds above.
std::optional<std::string> renderingRefusal(const labelpage::PageMedia& media, labelpage::Resolution resolution);

// Why the printer cannot print now, in words ("out of labels (media-empty)"),
// or nothing when it can: a stopped printer, or a reason that is an error.
std::optional<std::string> stateCause(const PrinterCapabilities& printer);

// One state reason in words, its keyword kept for the log-minded.
std::string reasonWords(const std::string& reason);

}  // namespace tav
