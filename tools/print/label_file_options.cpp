/*
 * Settles the symbology, the sheet and the output format from the options and settings, stopping
 * at the first combination that does not fit. Symbology and sheet come first because they hold for
 * a printer as well; the rest of the request is filled only when pages go to a file. A caller must
 * look at the problem first, since a refused choice comes back only as far as it was filled.
 */
#include "tools/print/label_file_options.h"

#include <string>

#include "base/message_text.h"
#include "platform/printer_destination.h"

namespace tav::print {

LabelFileChoice labelFileChoice(const PrintOptions& options, const std::string& media, const char* symbologySetting,
                                const SheetSetting& sheetSetting) {
    LabelFileChoice choice;
    // Returns a copy of the choice as it stands, so that a check can record its problem and leave
    // in one statement.
    auto refuse = [&](std::string problem) {
        choice.problem = std::move(problem);
        return choice;
    };
    // The option's value is checked as the command line is read.
    const bool fromSetting = !options.symbology && symbologySetting && *symbologySetting;
    const std::string symbologyName = options.symbology ? *options.symbology : fromSetting ? symbologySetting : "auto";
    const auto symbologyChoice = symbology::parseSymbologyChoice(symbologyName);
    const auto labelSymbology = parseLabelSymbology(symbologyName);
    if (!symbologyChoice || !labelSymbology)
        return refuse(symbology::symbologyChoiceProblem("TAVOMIRE_SYMBOLOGY", symbologyName));
    choice.symbology = *labelSymbology;
    choice.request.choice = *symbologyChoice;

    // The sheet: --sheet, else the setting's where --media names no stock.
    LabelFileRequest& request = choice.request;
    if (options.sheet) {
        if (options.media) return refuse("--sheet names the paper; --media is not taken with it");
        request.sheet = labelpage::labelSheetNamed(*options.sheet);
        choice.sheetNamed = "--sheet " + *options.sheet;
        // Labels count from 1, so on a sheet of 30 the value 30 is taken and 31 refused.
        if (options.startLabel && *options.startLabel > request.sheet->labelsPerSheet())
            return refuse("--start-label " + std::to_string(*options.startLabel) + " is past the last label of " +
                          *options.sheet + ", " + std::to_string(request.sheet->labelsPerSheet()));
        // With --sheet the start label of the settings is not used: it belongs to the sheet they
        // name.
        request.startLabel = options.startLabel.value_or(1);
    } else if (sheetSetting.sheet && !options.media) {
        request.sheet = sheetSetting.sheet;
        choice.sheetNamed = "TAVOMIRE_SHEET=" + std::string(request.sheet->name);
        if (options.startLabel && *options.startLabel > request.sheet->labelsPerSheet())
            return refuse("--start-label " + std::to_string(*options.startLabel) + " is past the last label of " +
                          std::string(request.sheet->name) + " (TAVOMIRE_SHEET), " +
                          std::to_string(request.sheet->labelsPerSheet()));
        request.startLabel = options.startLabel.value_or(sheetSetting.startLabel);
    } else if (options.startLabel) {
        // Also reached when --media has set aside the sheet of the settings, as no sheet is then
        // left to count on.
        return refuse("--start-label counts the labels of a sheet: --sheet NAME is missing");
    }

    const auto format = options.format ? labelFileFormat(*options.format) : std::nullopt;
    // Raster without -o is left to the printer path. PNG and PDF count as wanted even without a
    // file, so that the missing -o is refused below.
    choice.wanted = format && (*format != LabelFileFormat::raster || options.outputFile);
    if (!choice.wanted) {
        // A ZPL or EPL2 printer is told its resolution as well; a printer
        // that takes pages names its own.
        const auto language = options.format ? parsePrinterFormat(*options.format) : std::nullopt;
        const bool toLabelPrinter = language && isLabelLanguage(*language);
        if (options.resolution && !toLabelPrinter)
            return refuse(
                "--resolution is for rendered label pages in a file: it takes --format png, pdf or raster and -o FILE");
        // Not a file, but the symbology and sheet settled above still go back for the printer.
        return choice;
    }
    const std::string formatName = "--format " + *options.format;
    request.format = *format;
    if (!options.outputFile) return refuse(formatName + " writes a file: -o FILE is missing");
    // Separate PNG files cannot share one output stream; PDF and raster put their pages in one
    // file and may go there.
    if (*format == LabelFileFormat::png && *options.outputFile == standardOutput)
        return refuse("--format png writes one file a page: -o - cannot take them");
    request.path = *options.outputFile;
    if (!options.defaults.barCodes)
        return refuse("--no-bar-codes is not for rendered label pages: they carry a bar code");
    if (!request.sheet) {
        if (media.empty())
            return refuse(formatName + " lays labels out for a stock: --media NAME (or --sheet NAME) is missing");
        request.media = media;
    }
    request.dotsPerInch = options.resolution.value_or(203);
    request.startAt = options.startAt;
    // Without a list the name stays empty, and messages then carry no list name.
    if (options.listPath)
        request.listName = *options.listPath == "-" ? "standard input" : quotedForMessage(*options.listPath, 200);
    return choice;
}

}  // namespace tav::print
