/*
 * Builds the program's settings from TAVOMIRE_ variables, or a message saying which one is refused
 * and why. parseSettings gets each value through a lookup function, so it does not depend on the
 * process environment itself; it checks the variables in a fixed order and stops at the first
 * refusal. settingsFromEnvironment supplies the real environment and then checks what single
 * values cannot show: whether the sheet, the format and the destination go together. A result
 * holds either settings or a message.
 */
#include "platform/settings.h"

#include <charconv>
#include <cstdlib>

#include "base/message_text.h"
#include "platform/label_page/page_media.h"
#include "platform/printer_destination.h"
#include "platform/printer_label/printer_label.h"

namespace tav {

namespace {

std::string problem(std::string_view name, std::string_view value, std::string_view accepts) {
    return std::string(name) + "=" + quotedForMessage(value) + " is not understood: it accepts " +
           std::string(accepts) + ".";
}

// Empty text is not a number, which is what makes parsePrinterTimeout refuse ".5" and "5.".
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Decimal unless 0x or 0X is followed by something: "0x9FFFF" is 655359, while "010" is ten, not
// octal. A bare "0x" is read as decimal, stops at the x and is refused as not used up.
std::optional<uint32_t> address(std::string_view s) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty()) return std::nullopt;
    // 64 bits wide, so that a number too large for the result is compared with the limit before it
    // is narrowed, not after.
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (error != std::errc() || end != s.data() + s.size() || value > highestMemoryTop) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// How TAVOMIRE_PRINTER_FORMAT was given, for messages.
std::string formatSetting() {
    // Unset and empty look the same here, with nothing after the '='.
    const char* v = std::getenv("TAVOMIRE_PRINTER_FORMAT");
    return "TAVOMIRE_PRINTER_FORMAT=" + std::string(v ? v : "");
}

}  // namespace

std::optional<int> parseStartLabel(std::string_view text, const labelpage::LabelSheet& sheet) {
    // Four digits cannot overflow an int, so the result of from_chars needs no check below.
    // Leading zeros count towards the four: "0007" is 7, "00007" is refused.
    if (!allDigits(text) || text.size() > 4) return std::nullopt;
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < 1 || value > sheet.labelsPerSheet()) return std::nullopt;
    return value;
}

// The format is judged before the destination, so escp to a plain file is refused for the format.
// Automatic and raster pass on to the destination check.
std::string sheetRefusal(const PrinterDestination& destination, PrinterFormat format, const std::string& sheetNamed,
                         const std::string& formatNamed, const std::string& destinationNamed) {
    if (format == PrinterFormat::escp || isLabelLanguage(format)) {
        return sheetNamed + " does not suit " + withControlBytesEscaped(formatNamed) +
               ": sheets of labels are printed as pages (auto or raster)";
    }
    if (takesRenderedPages(destination)) return {};
    return sheetNamed + " does not suit " + withControlBytesEscaped(destinationNamed) +
           ": sheets of labels go only to cups:QUEUE and ipp:// printers, which take pages; a device, FIFO, file or "
           "socket:// printer gets the byte stream";
}

// The digit checks on both sides of the point keep out what from_chars would accept by itself,
// such as "-1", "inf" and "nan"; a second point fails as part of the fraction. "2.5" and "0" pass,
// and a number beyond double's range is an error.
std::optional<double> parsePrinterTimeout(std::string_view s) {
    const auto point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    if (!allDigits(whole)) return std::nullopt;
    if (point != std::string_view::npos && !allDigits(s.substr(point + 1))) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    if (value > longestPrinterTimeoutSeconds) return std::nullopt;
    return value;
}

// The order of the blocks matters where one reads what another stored: the sheet looks at the
// media, and the start label needs the sheet.
SettingsResult parseSettings(const std::function<std::optional<std::string>(std::string_view name)>& lookup) {
    Settings settings;
    // A variable set to nothing counts as unset, so the default stays.
    auto value = [&](std::string_view name) -> std::optional<std::string> {
        auto v = lookup(name);
        if (v && v->empty()) return std::nullopt;
        return v;
    };

    if (auto v = value("TAVOMIRE_PRINTER")) {
        // Parsed only to check it: the settings keep the text, and settingsFromEnvironment parses
        // it again.
        if (!parsePrinterDestination(*v))
            return {std::nullopt, problem("TAVOMIRE_PRINTER", *v, printerDestinationForms)};
        settings.printer = *v;
    }

    if (auto v = value("TAVOMIRE_PRINTER_FORMAT")) {
        const auto format = parsePrinterFormat(*v);
        if (!format) return {std::nullopt, problem("TAVOMIRE_PRINTER_FORMAT", *v, printerFormatForms)};
        settings.printerFormat = *format;
    }

    if (auto v = value("TAVOMIRE_MEDIA")) {
        if (!labelpage::mediaSizeOfName(*v)) {
            return {std::nullopt, problem("TAVOMIRE_MEDIA", *v, labelpage::mediaNameForms)};
        }
        settings.media = *v;
    }

    if (auto v = value("TAVOMIRE_SHEET")) {
        settings.sheet = labelpage::labelSheetNamed(*v);
        if (!settings.sheet) return {std::nullopt, problem("TAVOMIRE_SHEET", *v, labelpage::sheetNames)};
        // Sound only because TAVOMIRE_MEDIA was read above.
        if (!settings.media.empty()) {
            return {std::nullopt, "TAVOMIRE_SHEET=" + quotedForMessage(*v) +
                                      " names the paper: TAVOMIRE_MEDIA is not taken with it."};
        }
    }

    if (auto v = value("TAVOMIRE_START_LABEL")) {
        if (!settings.sheet) {
            return {std::nullopt, "TAVOMIRE_START_LABEL=" + quotedForMessage(*v) +
                                      " counts the labels of a sheet: TAVOMIRE_SHEET is not set."};
        }
        // The upper limit is the chosen sheet's own label count, which the message repeats.
        const auto first = parseStartLabel(*v, *settings.sheet);
        if (!first) {
            return {std::nullopt,
                    problem("TAVOMIRE_START_LABEL", *v,
                            "the number of the first free label of the " + std::string(settings.sheet->name) +
                                " sheet loaded, 1 to " + std::to_string(settings.sheet->labelsPerSheet()))};
        }
        settings.startLabel = *first;
    }

    if (auto v = value("TAVOMIRE_PRINTER_RESOLUTION")) {
        const auto dots = parseLabelPrinterResolution(*v);
        if (!dots) return {std::nullopt, problem("TAVOMIRE_PRINTER_RESOLUTION", *v, labelPrinterResolutionForms)};
        settings.labelPrinterResolution = *dots;
        // Records that the value was given, which the number cannot tell when it equals the
        // default.
        settings.labelPrinterResolutionGiven = true;
    }

    if (auto v = value("TAVOMIRE_SYMBOLOGY")) {
        const auto symbology = parseLabelSymbology(*v);
        if (!symbology) return {std::nullopt, problem("TAVOMIRE_SYMBOLOGY", *v, labelSymbologyNames)};
        settings.symbology = *symbology;
    }

    if (auto v = value("TAVOMIRE_PRINTER_TIMEOUT")) {
        auto t = parsePrinterTimeout(*v);
        if (!t) return {std::nullopt, problem("TAVOMIRE_PRINTER_TIMEOUT", *v, printerTimeoutForms)};
        settings.printerTimeoutSeconds = *t;
    }

    if (auto v = value("TAVOMIRE_DISPLAY")) {
        if (*v == "colour" || *v == "color")
            settings.display = DisplayChoice::colour;
        else if (*v == "mode2")
            settings.display = DisplayChoice::mode2;
        else if (*v == "mono")
            settings.display = DisplayChoice::mono;
        else
            return {std::nullopt, problem("TAVOMIRE_DISPLAY", *v, "colour (or color), mode2 or mono")};
    }

    if (auto v = value("TAVOMIRE_MEMORY_TOP")) {
        auto a = address(*v);
        if (!a) {
            return {std::nullopt,
                    problem("TAVOMIRE_MEMORY_TOP", *v,
                            "a byte address from 0 to 1048575 (0xFFFFF), in decimal or with 0x in hexadecimal, "
                            "such as 655359")};
        }
        settings.memoryTop = *a;
    }
    // The empty message goes with settings that were accepted.
    return {settings, {}};
}

// These checks need several settings at once, so they run after parseSettings has accepted each by
// itself. The refusal texts come without a full stop, which is added here.
SettingsResult settingsFromEnvironment() {
    SettingsResult parsed = parseSettings([](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise; the value is
        // copied out of the environment.
        const char* v = std::getenv(std::string(name).c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    });
    if (!parsed.settings) return parsed;
    // Either accepted by parseSettings or the default, which must itself be a valid destination:
    // the parse results below are dereferenced without a check.
    const std::string& printer = parsed.settings->printer;
    if (parsed.settings->sheet) {
        const char* given = std::getenv("TAVOMIRE_PRINTER");
        const std::string refusal =
            sheetRefusal(*parsePrinterDestination(printer), parsed.settings->printerFormat,
                         "TAVOMIRE_SHEET=" + std::string(parsed.settings->sheet->name), formatSetting(),
                         given && *given ? "TAVOMIRE_PRINTER=" + printer
                                         : "the printer " + printer + " (TAVOMIRE_PRINTER is not set)");
        if (!refusal.empty()) return {std::nullopt, refusal + "."};
    }
    // The variable is read again without a null check, which holds as long as the default format
    // is not a label language: only a set variable can then lead here. A sheet never gets this far
    // with such a format, because sheetRefusal has refused it.
    if (isLabelLanguage(parsed.settings->printerFormat)) {
        const std::string refusal =
            labelLanguageRefusal(*parsePrinterDestination(printer),
                                 "TAVOMIRE_PRINTER_FORMAT=" + std::string(std::getenv("TAVOMIRE_PRINTER_FORMAT")),
                                 parsed.settings->media, "TAVOMIRE_MEDIA");
        if (!refusal.empty()) return {std::nullopt, refusal + "."};
        return parsed;
    }
    // Automatic and escp fit every kind of destination and need no further check.
    if (parsed.settings->printerFormat != PrinterFormat::raster) return parsed;
    // Rendered pages need a printer that can be asked what pages it takes.
    const char* given = std::getenv("TAVOMIRE_PRINTER");
    std::string refusal = renderedPagesRefusal(
        *parsePrinterDestination(printer), "TAVOMIRE_PRINTER_FORMAT=raster",
        given && *given ? "TAVOMIRE_PRINTER=" + printer : "the printer " + printer + " (TAVOMIRE_PRINTER is not set)");
    if (!refusal.empty()) return {std::nullopt, refusal + "."};
    return parsed;
}

}  // namespace tav
