#pragma once
// Rendered label pages written to a file instead of sent to a printer: each
// run's label laid out for the stock (a media, or a die-cut label of a
// sheet), drawn and read back once, then its copies as pages: one 1-bit PNG
// file a page, a PDF of pages at the paper's size, or PWG raster.
// Everything is checked before the first byte is written.
#include <optional>
#include <string>
#include <vector>

#include "platform/label_page/die_cut_sheets.h"
#include "subsystems/symbology/symbology_name.h"
#include "tools/print/label_line.h"

namespace tav::print {

enum class LabelFileFormat { png, pdf, raster };

struct LabelFileRequest {
    LabelFileFormat format = LabelFileFormat::png;
    std::string path;                            // -o FILE
    std::string media;                           // a PWG name; unused with a sheet
    std::optional<labelpage::LabelSheet> sheet;  // --sheet
    int dotsPerInch = 203;
    symbology::SymbologyChoice choice = symbology::SymbologyChoice::automatic;
    long startAt = 1;      // the first label of the invocation written
    int startLabel = 1;    // the first die-cut label of the first sheet used
    std::string listName;  // how problems name the list ("prices.csv"); empty: the command line
};

// Writes the labels of `runs`, saying every problem and note on standard
// error; the exit status (0 written, 1 the file could not be written, 2 a
// label refused).
int writeLabelFiles(const LabelFileRequest& request, const std::vector<LabelLine>& runs);

// The format --format names among the file formats.
std::optional<LabelFileFormat> labelFileFormat(std::string_view name);

}  // namespace tav::print
