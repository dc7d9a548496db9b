// The choices made from what a printer says it takes: the format of a run,
// the media and resolution of rendered pages, and its state in words.
#include "platform/linux/printer/printer_capabilities.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

using labelpage::PageMedia;

// Sizes are in hundredths of a millimetre, 2540 to the inch, so 10160 by 2540 is 4 by 1 in. The
// margins of 1 differ from the zeros of the other media, so a test can see that the whole record
// was chosen and not just its name.
const PageMedia fourByOne{"oe_4x1-label_4x1in", 10160, 2540, 1, 1, 1, 1};
const PageMedia fourBySix{"na_index-4x6_4x6in", 10160, 15240, 0, 0, 0, 0};

// Builds a fresh value at each call, so a test can change its copy without touching another. The
// ready and default media is the 4 x 6 in one; the other two are merely known, so asking for them
// has to search mediaKnown.
PrinterCapabilities labelPrinter() {
    PrinterCapabilities p;
    p.formats = {"application/octet-stream", "image/pwg-raster", "image/png"};
    p.rasterTypes = {"black_1", "sgray_8"};
    p.rasterResolutions = {{203, 203}};
    p.defaultResolution = labelpage::Resolution{203, 203};
    p.mediaReady = {fourBySix};
    p.mediaDefault = fourBySix;
    p.mediaKnown = {fourByOne, fourBySix, {"custom_2x1in_2x1in", 5080, 2540, 0, 0, 0, 0}};
    return p;
}

// The automatic setting prefers rendered pages and falls back to ESC/P when the printer takes no
// page format or its queue is raw. An explicit setting wins over the capabilities: raster stays
// raster even for a printer that lists raw bytes alone.
TEST(PrinterCapabilities, TheFormatOfARun) {
    PrinterCapabilities onlyRaw;
    onlyRaw.formats = {"application/octet-stream"};
    PrinterCapabilities rawQueue = labelPrinter();
    // The formats stay those of labelPrinter(), so the flag alone turns the automatic choice from
    // raster to ESC/P.
    rawQueue.rawQueue = true;
    const struct {
        PrinterCapabilities printer;
        PrinterFormat setting, chosen;
    } rows[] = {
        {labelPrinter(), PrinterFormat::automatic, PrinterFormat::raster},
        {onlyRaw, PrinterFormat::automatic, PrinterFormat::escp},
        {rawQueue, PrinterFormat::automatic, PrinterFormat::escp},
        {labelPrinter(), PrinterFormat::escp, PrinterFormat::escp},
        {onlyRaw, PrinterFormat::raster, PrinterFormat::raster},
    };
    for (const auto& row : rows) EXPECT_EQ(chosenFormat(row.printer, row.setting), row.chosen);
    // Both page formats are listed here and PWG raster is preferred to PNG.
    EXPECT_EQ(renderedFormat(labelPrinter()), pwgRasterFormat);
    PrinterCapabilities grey = labelPrinter();
    // Without black_1 the PWG format is passed over although it is still listed, and PNG takes its
    // place.
    grey.rasterTypes = {"sgray_8"};
    EXPECT_EQ(renderedFormat(grey), pngFormat);
    EXPECT_EQ(renderedFormat(onlyRaw), std::nullopt);
}

// An empty name asks for the ready or default media. A given name is looked for as it stands, then
// by the size it ends in; when neither matches, the choice holds no media and a cause in words.
TEST(PrinterCapabilities, TheMediaByNameBySizeOrTheReadyOne) {
    const PrinterCapabilities p = labelPrinter();
    EXPECT_EQ(chosenMedia(p, "").media->name, "na_index-4x6_4x6in");
    EXPECT_EQ(chosenMedia(p, "oe_4x1-label_4x1in").media->leftMargin, 1);
    // A driver's own name for the same size.
    EXPECT_EQ(chosenMedia(p, "oe_2x1-label_2x1in").media->name, "custom_2x1in_2x1in");
    const MediaChoice none = chosenMedia(p, "oe_9x3-label_9x3in");
    EXPECT_FALSE(none.media);
    EXPECT_NE(none.cause.find("the printer has no media oe_9x3-label_9x3in"), std::string::npos);
    // With no ready and no default media there is nothing to fall back on, so the cause names the
    // variable that would settle it. A default alone, set below, is enough.
    PrinterCapabilities bare;
    EXPECT_NE(chosenMedia(bare, "").cause.find("TAVOMIRE_MEDIA"), std::string::npos);
    bare.mediaDefault = fourByOne;
    EXPECT_EQ(chosenMedia(bare, "").media->name, "oe_4x1-label_4x1in");
}

TEST(PrinterCapabilities, TheResolution) {
    // One printer is stripped step by step, so the order of the changes matters: each expectation
    // rests on those before it.
    PrinterCapabilities p = labelPrinter();
    EXPECT_EQ(chosenResolution(p), (labelpage::Resolution{203, 203}));
    p.rasterResolutions = {{300, 300}, {600, 600}};
    EXPECT_EQ(chosenResolution(p), (labelpage::Resolution{300, 300}));  // the default is no raster one
    // With no raster resolutions listed, the default counts again, though it was passed over while
    // the list lacked it.
    p.rasterResolutions.clear();
    EXPECT_EQ(chosenResolution(p), (labelpage::Resolution{203, 203}));
    p.defaultResolution.reset();
    EXPECT_EQ(chosenResolution(p), std::nullopt);
}

// Three limits are tried: 60 to 2400 dpi on each axis, media sides of 0.25 to 48 in, and the dots
// of the whole page. The 48 in square passes the first two, but 48 x 600 gives 28800 dots each way
// and is refused, while letter at 1200 dpi, 10200 x 13200 dots, is drawn.
TEST(PrinterCapabilities, PagesOnlyWithinWhatPrintersDo) {
    const PageMedia letter{"na_letter_8.5x11in", 21590, 27940, 0, 0, 0, 0};
    const struct {
        PageMedia media;
        labelpage::Resolution resolution;
        const char* refusal;  // nullptr: drawn
    } rows[] = {
        {fourByOne, {203, 203}, nullptr},
        {fourByOne, {120, 72}, nullptr},  // a 9-pin printer's driver
        {fourByOne, {60, 2400}, nullptr},
        {letter, {1200, 1200}, nullptr},
        {fourByOne, {100000, 100000}, "the printer says it prints at 100000 dpi; pages are drawn at 60 to 2400 dpi"},
        {fourByOne, {0, 0}, "the printer says it prints at 0 dpi"},
        {fourByOne, {-300, -300}, "the printer says it prints at -300 dpi"},
        {fourByOne, {300, 59}, "the printer says it prints at 300 x 59 dpi"},
        {{"oe_tiny_0.2x1in", 508, 2540, 0, 0, 0, 0},
         {203, 203},
         "the printer says its media oe_tiny_0.2x1in is 0.20 x 1.00 in"},
        {{"oe_vast_49x1in", 124460, 2540, 0, 0, 0, 0},
         {203, 203},
         "is 49.00 x 1.00 in; pages are drawn on media of 0.25 to 48.00 in"},
        {{"oe_wide_48x48in", 121920, 121920, 0, 0, 0, 0},
         {600, 600},
         "a page of oe_wide_48x48in at 600 dpi is 28800 x 28800 dots"},
    };
    for (const auto& row : rows) {
        const auto refusal = renderingRefusal(row.media, row.resolution);
        if (!row.refusal) {
            EXPECT_FALSE(refusal) << *refusal;
        } else {
            // The assertion must come before the dereference below; a missing refusal ends the
            // test here, with the later rows unchecked.
            ASSERT_TRUE(refusal) << row.refusal;
            EXPECT_NE(refusal->find(row.refusal), std::string::npos) << *refusal;
        }
    }
}

// Warnings, reports and unlisted progress such as connecting-to-device give no cause, and an
// -error suffix does not hide the reason it belongs to. A keyword without words of its own is
// passed on as it is, and several causes are joined by semicolons. The general "stopped" text
// appears when no reason explains the stop.
TEST(PrinterCapabilities, StateReasonsInWords) {
    const struct {
        std::vector<std::string> reasons;
        bool stopped;
        const char* cause;  // nullptr: it can print
    } rows[] = {
        {{}, false, nullptr},
        {{"media-low-warning", "connecting-to-device"}, false, nullptr},
        {{"media-empty-error"}, false, "out of labels (media-empty-error)"},
        {{"media-jam"}, false, "a label is jammed (media-jam)"},
        {{"door-open-error", "offline-report"}, false, "a door is open (door-open-error)"},
        {{"offline"}, false, "the printer is off line (offline)"},
        {{"paused"}, true, "the printer is paused"},  // the keyword is not said twice
        {{}, true, "the printer is stopped"},
        {{"media-empty", "cover-open"}, true, "out of labels (media-empty); the cover is open (cover-open)"},
        {{"spool-area-full"}, false, "the printer reports spool-area-full"},
    };
    for (const auto& row : rows) {
        PrinterCapabilities p;
        p.stateReasons = row.reasons;
        p.stopped = row.stopped;
        const auto cause = stateCause(p);
        if (!row.cause) {
            EXPECT_FALSE(cause) << *cause;
        } else {
            ASSERT_TRUE(cause) << row.cause;
            // The whole text is compared, not a part, so a second cause or a repeated keyword
            // would fail the row.
            EXPECT_EQ(*cause, row.cause);
        }
    }
}

}  // namespace
}  // namespace tav
