#pragma once
// The page maker the rendered printers are handed
// (platform/label_page/label_page_maker.h): a label of a run laid out for
// the printer's media by renderLabel (label_render.h), its code and text
// line taken from code page 437 into UTF-8. On sheet media (letter, A4) the
// label is laid out on the smallest common label stock that takes it at its
// size, whose page the printer tiles onto the sheet. Labels without bar
// codes carry their text line and code as two lines of text. A label is laid
// out in square dots of the resolution across; where the resolution down
// differs, its rows are brought to it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/label_page/label_page_maker.h"
#include "subsystems/label_layout/label_layout.h"
#include "subsystems/label_layout/label_stock.h"
#include "subsystems/label_type/type_face.h"
#include "subsystems/symbology/symbology_name.h"

namespace tav::labelpages {

// What a label is laid out from: its code and text line in UTF-8, the text
// line without the blanks around it (the 9-pin bytes print an empty one as
// two spaces), its symbology and size. tavomire-print's label files lay
// their labels out from the same.
labellayout::LabelRequest layoutRequestOf(const PrinterLabel& label);

class LaidOutPageMaker : public labelpage::LabelPageMaker {
public:
    // The typeface from the font file's bytes (read once, by the caller);
    // `fontProblem` says why they could not be read, and every label is
    // then refused with it.
    LaidOutPageMaker(std::vector<uint8_t> fontBytes, std::string fontProblem);
    // The font file's bytes, or why they could not be read (`problem`).
    struct FontFile {
        std::vector<uint8_t> bytes;
        std::string problem;
    };
    // The typeface read by `readFont` when the first label is laid out, so
    // that a program printing only to the 9-pin printer never holds it.
    explicit LaidOutPageMaker(std::function<FontFile()> readFont);
    ~LaidOutPageMaker() override;
    LaidOutPageMaker(const LaidOutPageMaker&) = delete;
    LaidOutPageMaker& operator=(const LaidOutPageMaker&) = delete;

    labelpage::MadePage makePage(const PrinterLabel& label, const labelpage::PageMedia& media,
                                 labelpage::Resolution resolution) const override;
    std::string encodeLabel(const labelpage::PageBitmap& page, labelpage::PrinterLanguage language) const override;
    labelpage::HostStatusWord hostStatusOf(std::string_view received) const override;
    labelpage::StockWord resolutionOfIdentification(std::string_view received) const override;
    labelpage::StockWord printWidthOfConfiguration(std::string_view received) const override;
    labelpage::LabelSizeWord labelSizeOfEpl2Configuration(std::string_view received) const override;
    labelpage::DeviceLanguage languageOfDeviceId(std::string_view answer) const override;

private:
    labelpage::MadePage makeOn(const PrinterLabel& label, const labellayout::LabelStock& stock) const;
    // The typeface made from the bytes, once: false with problem_ told.
    bool faceReady() const;

    mutable std::function<FontFile()> readFont_;
    mutable std::vector<uint8_t> fontBytes_;
    mutable std::string problem_;
    mutable std::unique_ptr<labeltype::TypeFace> face_;
};

}  // namespace tav::labelpages
