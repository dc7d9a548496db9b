#pragma once
// What makes the page of a label for a rendered printer from the label
// itself (not from its 9-pin bytes): the label laid out for the media at the
// printer's resolution in whole dots, drawn, and read back before it is
// used. The printers of platform/linux/printer/ are handed one where the
// program is put together; the label layout behind it lives above the
// platform (subsystems/label_pages/label_page_maker.h). The same maker puts
// a page into a label printer's own language (ZPL, EPL2), whose encoders
// live above the platform as well (subsystems/label_languages/).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/label_page/page_bitmap.h"
#include "platform/label_page/page_media.h"
#include "platform/printer_label/printer_label.h"

namespace tav::labelpage {

struct MadePage {
    // The page: on label stock the media's whole page, on sheet media (letter,
    // A4) one label's page of its own stock size, which the printer tiles
    // onto the sheet. Nothing when the label was refused.
    std::optional<PageBitmap> page;
    std::string refusal;             // why it was refused, in words
    std::vector<std::string> notes;  // what the user is told beside a page made
};

// The languages a label printer driven on a raw port is spoken to in.
enum class PrinterLanguage { zpl, epl2 };

// A ZPL printer's word on its state, from the bytes it answered to its host
// status query (~HS).
struct HostStatusWord {
    bool whole = false;                  // the bytes hold the whole answer
    std::optional<int> formatsInBuffer;  // nothing: not an answer that reads
    std::optional<int> labelLengthDots;  // the length of its labels; nothing: 0 or unread
    // What keeps it from printing, in the printer check's words; empty: ready.
    std::vector<std::string> faults;
};

// A ZPL printer's word on one thing of its stock, from the bytes it answered
// to the query that asks it: its resolution (~HI), its print width (^HH).
struct StockWord {
    bool whole = false;        // the bytes hold the whole answer
    std::optional<int> value;  // nothing: the answer does not say it
};

// An EPL2 printer's word on the size of its labels, from the bytes it
// answered to UQ (its configuration as text).
struct LabelSizeWord {
    bool whole = false;             // the bytes hold the line of the size
    std::optional<int> widthDots;   // nothing: the answer does not say it
    std::optional<int> lengthDots;  // nothing: the answer does not say it
};

// The language a USB printer names in its IEEE 1284 device ID.
struct DeviceLanguage {
    std::optional<PrinterLanguage> language;  // nothing: neither ZPL nor EPL2 (ESC/P then)
    std::string model;                        // the ID's model, for the printer check's words
};

class LabelPageMaker {
public:
    virtual ~LabelPageMaker() = default;
    virtual MadePage makePage(const PrinterLabel& label, const PageMedia& media, Resolution resolution) const = 0;
    // The bytes of one label holding the page: ZPL one format (^XA ... ^XZ)
    // in compressed hex, EPL2 N ... P1.
    virtual std::string encodeLabel(const PageBitmap& page, PrinterLanguage language) const = 0;
    virtual HostStatusWord hostStatusOf(std::string_view received) const = 0;
    // In dots per inch, from the answer to ~HI.
    virtual StockWord resolutionOfIdentification(std::string_view received) const = 0;
    // In dots, from the answer to ^HH (the configuration label as text).
    virtual StockWord printWidthOfConfiguration(std::string_view received) const = 0;
    // In dots, from the answer to UQ (q the width, Q the length).
    virtual LabelSizeWord labelSizeOfEpl2Configuration(std::string_view received) const = 0;
    // From the device ID as the printer answered it (two length bytes, then
    // the KEY:value; pairs).
    virtual DeviceLanguage languageOfDeviceId(std::string_view answer) const = 0;
};

}  // namespace tav::labelpage
