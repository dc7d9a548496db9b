/*
 * Checks how text from the environment becomes settings, and which combinations of printer, format
 * and paper are refused. Most settings tests go through parse(), which hands parseSettings a
 * lookup over a map; the result carries either settings or an error, so settings are tested before
 * they are read. The destination tests call parsePrinterDestination directly and pass its result
 * to the refusal functions, where an empty string means accepted. Refusals are matched by how they
 * begin and by a part that says what would be accepted, which leaves the rest of the wording free
 * to change.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/printer_destination.h"
#include "tests/support/temporary_folder.h"

namespace tav {
namespace {

// Looks names up in the given map instead of the process environment, so the tests neither depend
// on the variables of the machine they run on nor change them.
SettingsResult parse(std::map<std::string, std::string> env) {
    return parseSettings([&](std::string_view name) -> std::optional<std::string> {
        auto it = env.find(std::string(name));
        // An absent name gives nullopt, while a name set to "" gives an empty string. Keeping the
        // two apart is what lets a test show that they are treated alike.
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

// The display has no default value but stays unset, which leaves the choice open to whoever reads
// the settings. The memory top is 640 x 1024 - 1, an inclusive last address and not a size.
TEST(Settings, DefaultsWhenNothingIsSet) {
    const auto r = parse({});
    ASSERT_TRUE(r.settings) << r.error;
    EXPECT_EQ(r.settings->printer, "LPT1.PRN");
    EXPECT_EQ(r.settings->printerTimeoutSeconds, 20);
    EXPECT_FALSE(r.settings->display.has_value());
    EXPECT_EQ(r.settings->memoryTop, 655359u);
}

// An empty value counts as unset and is not refused, although "" is no valid number or display
// name. The timeout and memory top are covered by the parse succeeding at all.
TEST(Settings, EmptyVariablesTakeTheirDefaults) {
    const auto r = parse({{"TAVOMIRE_PRINTER", ""},
                          {"TAVOMIRE_PRINTER_TIMEOUT", ""},
                          {"TAVOMIRE_DISPLAY", ""},
                          {"TAVOMIRE_MEMORY_TOP", ""}});
    ASSERT_TRUE(r.settings) << r.error;
    EXPECT_EQ(r.settings->printer, "LPT1.PRN");
    EXPECT_FALSE(r.settings->display.has_value());
}

TEST(Settings, AcceptedValues) {
    struct Row {
        const char* name;
        const char* value;
        // A predicate and not an expected value, because the fields checked have different types:
        // strings, numbers and enumerations.
        std::function<bool(const Settings&)> check;
    };
    // Each row sets one variable and leaves the others at their defaults. So zpl and epl2 are
    // accepted here with the default file path and no media: parseSettings does not refuse that
    // pair, while labelLanguageRefusal, tested below, does. The numeric rows include both ends of
    // their ranges, 0 and 86400 seconds, 0 and 1048575 for the memory top, which may be decimal or
    // hexadecimal: 524287 and 0x7FFFF are the same address.
    const Row rows[] = {
        {"TAVOMIRE_PRINTER", "/dev/usb/lp0", [](const Settings& s) { return s.printer == "/dev/usb/lp0"; }},
        {"TAVOMIRE_PRINTER", "labels out.prn", [](const Settings& s) { return s.printer == "labels out.prn"; }},
        {"TAVOMIRE_PRINTER", "socket://printer.shop:9101",
         [](const Settings& s) { return s.printer == "socket://printer.shop:9101"; }},
        {"TAVOMIRE_PRINTER", "cups:Labels_1", [](const Settings& s) { return s.printer == "cups:Labels_1"; }},
        {"TAVOMIRE_PRINTER", "ipp://localhost:8631/ipp/print/zpl203",
         [](const Settings& s) { return s.printer == "ipp://localhost:8631/ipp/print/zpl203"; }},
        {"TAVOMIRE_PRINTER_FORMAT", "auto",
         [](const Settings& s) { return s.printerFormat == PrinterFormat::automatic; }},
        {"TAVOMIRE_PRINTER_FORMAT", "escp", [](const Settings& s) { return s.printerFormat == PrinterFormat::escp; }},
        {"TAVOMIRE_PRINTER_FORMAT", "raster",
         [](const Settings& s) { return s.printerFormat == PrinterFormat::raster; }},
        {"TAVOMIRE_PRINTER_FORMAT", "zpl", [](const Settings& s) { return s.printerFormat == PrinterFormat::zpl; }},
        {"TAVOMIRE_PRINTER_FORMAT", "epl2", [](const Settings& s) { return s.printerFormat == PrinterFormat::epl2; }},
        {"TAVOMIRE_PRINTER_RESOLUTION", "300", [](const Settings& s) { return s.labelPrinterResolution == 300; }},
        {"TAVOMIRE_PRINTER_RESOLUTION", "600", [](const Settings& s) { return s.labelPrinterResolution == 600; }},
        {"TAVOMIRE_MEDIA", "oe_4x1-label_4x1in", [](const Settings& s) { return s.media == "oe_4x1-label_4x1in"; }},
        {"TAVOMIRE_MEDIA", "iso_a4_210x297mm", [](const Settings& s) { return s.media == "iso_a4_210x297mm"; }},
        {"TAVOMIRE_SYMBOLOGY", "auto", [](const Settings& s) { return s.symbology == LabelSymbology::automatic; }},
        {"TAVOMIRE_SYMBOLOGY", "code39", [](const Settings& s) { return s.symbology == LabelSymbology::code39; }},
        {"TAVOMIRE_PRINTER_TIMEOUT", "5", [](const Settings& s) { return s.printerTimeoutSeconds == 5; }},
        {"TAVOMIRE_PRINTER_TIMEOUT", "2.5", [](const Settings& s) { return s.printerTimeoutSeconds == 2.5; }},
        {"TAVOMIRE_PRINTER_TIMEOUT", "0", [](const Settings& s) { return s.printerTimeoutSeconds == 0; }},
        {"TAVOMIRE_PRINTER_TIMEOUT", "86400", [](const Settings& s) { return s.printerTimeoutSeconds == 86400; }},
        {"TAVOMIRE_DISPLAY", "colour", [](const Settings& s) { return s.display == DisplayChoice::colour; }},
        {"TAVOMIRE_DISPLAY", "color", [](const Settings& s) { return s.display == DisplayChoice::colour; }},
        {"TAVOMIRE_DISPLAY", "mode2", [](const Settings& s) { return s.display == DisplayChoice::mode2; }},
        {"TAVOMIRE_DISPLAY", "mono", [](const Settings& s) { return s.display == DisplayChoice::mono; }},
        {"TAVOMIRE_MEMORY_TOP", "524287", [](const Settings& s) { return s.memoryTop == 524287; }},
        {"TAVOMIRE_MEMORY_TOP", "0x7FFFF", [](const Settings& s) { return s.memoryTop == 0x7FFFF; }},
        {"TAVOMIRE_MEMORY_TOP", "0", [](const Settings& s) { return s.memoryTop == 0; }},
        {"TAVOMIRE_MEMORY_TOP", "1048575", [](const Settings& s) { return s.memoryTop == 1048575; }},
    };
    for (const auto& row : rows) {
        const auto r = parse({{row.name, row.value}});
        // Stops at the first refused row, since the check below dereferences the settings.
        ASSERT_TRUE(r.settings) << row.name << "=" << row.value << ": " << r.error;
        EXPECT_TRUE(row.check(*r.settings)) << row.name << "=" << row.value;
    }
}

TEST(Settings, RefusedValuesNameTheVariableAndWhatItAccepts) {
    struct Row {
        const char* name;
        // A std::string because one row builds its value, a queue name of 128 characters, at run
        // time.
        std::string value;
        const char* accepts;  // part of the message
    };
    // Many rows sit one step outside a limit: ports 0 and 65536, 86400.5 seconds, address 1048576,
    // which is 0x100000. The last address is ten times 2 to the 64th, so arithmetic that wrapped
    // at 64 bits would turn it into 0, an accepted value. Others hold text a lenient number parser
    // would let through, such as "20 ", "1e3", ".5" and "203dpi". Words are matched with their
    // case, so RASTER and MONO are refused.
    const Row rows[] = {
        {"TAVOMIRE_PRINTER", "socket://", "socket://HOST[:PORT]"},
        {"TAVOMIRE_PRINTER", "socket://host:0", "socket://HOST[:PORT]"},
        {"TAVOMIRE_PRINTER", "socket://host:65536", "socket://HOST[:PORT]"},
        {"TAVOMIRE_PRINTER", "socket://host:", "socket://HOST[:PORT]"},
        {"TAVOMIRE_PRINTER", "socket://ho st", "socket://HOST[:PORT]"},
        {"TAVOMIRE_PRINTER", "socket://[::1", "socket://HOST[:PORT]"},
        {"TAVOMIRE_PRINTER", "cups:", "cups:QUEUE"},
        {"TAVOMIRE_PRINTER", "cups:a/b", "cups:QUEUE"},
        {"TAVOMIRE_PRINTER", "cups:two words", "cups:QUEUE"},
        {"TAVOMIRE_PRINTER", "cups:" + std::string(128, 'q'), "cups:QUEUE"},
        {"TAVOMIRE_PRINTER", "ipp://", "ipp://HOST[:PORT]/PATH"},
        {"TAVOMIRE_PRINTER", "ipp://host", "ipp://HOST[:PORT]/PATH"},
        {"TAVOMIRE_PRINTER", "ipp:///ipp/print", "ipp://HOST[:PORT]/PATH"},
        {"TAVOMIRE_PRINTER", "ipps://host:0/ipp/print", "ipps://HOST[:PORT]/PATH"},
        {"TAVOMIRE_PRINTER", "ipp://host/a b", "ipp://HOST[:PORT]/PATH"},
        {"TAVOMIRE_PRINTER", "ipp://host/a#b", "ipp://HOST[:PORT]/PATH"},
        {"TAVOMIRE_PRINTER_FORMAT", "png", "auto, escp, raster, zpl or epl2"},
        {"TAVOMIRE_PRINTER_FORMAT", "RASTER", "auto, escp, raster, zpl or epl2"},
        {"TAVOMIRE_PRINTER_FORMAT", "epl", "auto, escp, raster, zpl or epl2"},
        {"TAVOMIRE_PRINTER_RESOLUTION", "200", "203, 300 or 600"},
        {"TAVOMIRE_PRINTER_RESOLUTION", "203dpi", "203, 300 or 600"},
        {"TAVOMIRE_MEDIA", "oe_4x1-label", "PWG media name"},
        {"TAVOMIRE_MEDIA", "4x1in", "PWG media name"},
        {"TAVOMIRE_MEDIA", "oe_4x1-label_4x1in;rm", "PWG media name"},
        {"TAVOMIRE_SYMBOLOGY", "EAN13", "auto, code39, ean13, upca, ean8, code128 or qr"},
        {"TAVOMIRE_SYMBOLOGY", "ean-13", "auto, code39, ean13, upca, ean8, code128 or qr"},
        {"TAVOMIRE_PRINTER_TIMEOUT", "abc", "number of seconds from 0 to 86400"},
        {"TAVOMIRE_PRINTER_TIMEOUT", "-1", "number of seconds"},
        {"TAVOMIRE_PRINTER_TIMEOUT", "86400.5", "number of seconds"},
        {"TAVOMIRE_PRINTER_TIMEOUT", "1e3", "number of seconds"},
        {"TAVOMIRE_PRINTER_TIMEOUT", "20 ", "number of seconds"},
        {"TAVOMIRE_PRINTER_TIMEOUT", "1.", "number of seconds"},
        {"TAVOMIRE_PRINTER_TIMEOUT", ".5", "number of seconds"},
        {"TAVOMIRE_PRINTER_TIMEOUT", "99999999999999999999999999", "number of seconds"},
        {"TAVOMIRE_DISPLAY", "MONO", "colour (or color), mode2 or mono"},
        {"TAVOMIRE_DISPLAY", "colors", "colour (or color), mode2 or mono"},
        {"TAVOMIRE_MEMORY_TOP", "640K", "byte address from 0 to 1048575"},
        {"TAVOMIRE_MEMORY_TOP", "1048576", "byte address"},
        {"TAVOMIRE_MEMORY_TOP", "0x100000", "byte address"},
        {"TAVOMIRE_MEMORY_TOP", "0x", "byte address"},
        {"TAVOMIRE_MEMORY_TOP", "-5", "byte address"},
        {"TAVOMIRE_MEMORY_TOP", "184467440737095516160", "byte address"},
    };
    for (const auto& row : rows) {
        const auto r = parse({{row.name, row.value}});
        EXPECT_FALSE(r.settings) << row.name << "=" << row.value;
        // rfind with position 0 can match at the start alone, so this requires the message to open
        // with the variable and an equals sign.
        EXPECT_EQ(r.error.rfind(std::string(row.name) + "=", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(row.accepts), std::string::npos) << r.error;
    }
}

// A sheet's name brings its number of labels, and the start label is checked against it, counting
// from 1. The sheet is accepted here with the default printer, a file path: parseSettings does not
// refuse that pair, which sheetRefusal does in the next test.
TEST(Settings, SheetsAndTheirStartLabel) {
    const auto r = parse({{"TAVOMIRE_SHEET", "avery-l7651"}, {"TAVOMIRE_START_LABEL", "65"}});
    ASSERT_TRUE(r.settings) << r.error;
    ASSERT_TRUE(r.settings->sheet);
    EXPECT_EQ(r.settings->sheet->name, "avery-l7651");
    // 65 is accepted as given, and without the variable printing starts at label 1.
    EXPECT_EQ(r.settings->startLabel, 65);
    EXPECT_EQ(parse({{"TAVOMIRE_SHEET", "avery-5160"}}).settings->startLabel, 1);

    struct Row {
        std::map<std::string, std::string> env;
        const char* refusal;  // how the message begins
        const char* accepts;
    };
    // The upper limit follows the sheet: 31 is refused on the avery-5160, which ends at 30, and
    // the avery-5167 would allow up to 80. "+3" and "3 " are refused although their number is in
    // range, and 99999999999 does not fit in 32 bits. The last two rows are about pairs: a start
    // label needs a sheet to count on, and a media beside a sheet would name the paper twice.
    const Row rows[] = {
        {{{"TAVOMIRE_SHEET", "avery-5161"}},
         "TAVOMIRE_SHEET=\"avery-5161\" is not understood",
         "avery-5160, avery-5163"},
        {{{"TAVOMIRE_SHEET", "AVERY-5160"}}, "TAVOMIRE_SHEET=", "avery-l7160 or avery-l7651"},
        {{{"TAVOMIRE_SHEET", "avery-5160"}, {"TAVOMIRE_START_LABEL", "31"}},
         "TAVOMIRE_START_LABEL=\"31\"",
         "of the avery-5160 sheet loaded, 1 to 30"},
        {{{"TAVOMIRE_SHEET", "avery-5163"}, {"TAVOMIRE_START_LABEL", "0"}}, "TAVOMIRE_START_LABEL=", "1 to 10"},
        {{{"TAVOMIRE_SHEET", "avery-5163"}, {"TAVOMIRE_START_LABEL", "+3"}}, "TAVOMIRE_START_LABEL=", "1 to 10"},
        {{{"TAVOMIRE_SHEET", "avery-5163"}, {"TAVOMIRE_START_LABEL", "3 "}}, "TAVOMIRE_START_LABEL=", "1 to 10"},
        {{{"TAVOMIRE_SHEET", "avery-5167"}, {"TAVOMIRE_START_LABEL", "99999999999"}},
         "TAVOMIRE_START_LABEL=",
         "1 to 80"},
        {{{"TAVOMIRE_START_LABEL", "4"}},
         "TAVOMIRE_START_LABEL=\"4\" counts the labels of a sheet",
         "TAVOMIRE_SHEET is not set"},
        {{{"TAVOMIRE_SHEET", "avery-5160"}, {"TAVOMIRE_MEDIA", "na_letter_8.5x11in"}},
         "TAVOMIRE_SHEET=\"avery-5160\" names the paper",
         "TAVOMIRE_MEDIA is not taken"},
    };
    // Each row is a whole environment, because some refusals depend on two variables together.
    for (const Row& row : rows) {
        const auto refused = parse(row.env);
        EXPECT_FALSE(refused.settings) << row.refusal;
        EXPECT_EQ(refused.error.rfind(row.refusal, 0), 0u) << refused.error;
        EXPECT_NE(refused.error.find(row.accepts), std::string::npos) << refused.error;
    }
}

// Sheets of labels are pages: a destination that takes only bytes, or a
// format of bytes, refuses them.
TEST(Settings, SheetsGoToPrintersThatTakePages) {
    struct Row {
        const char* printer;
        PrinterFormat format;
        const char* refusal;  // empty: taken
    };
    // The refused rows vary one thing at a time. With the automatic format it is the destination
    // that is turned down; with a cups or ipp printer it is the ESC/P or ZPL format.
    const Row rows[] = {
        {"cups:office", PrinterFormat::automatic, ""},
        {"ipp://printer/ipp/print", PrinterFormat::raster, ""},
        {"LPT1.PRN", PrinterFormat::automatic, "sheets of labels go only to cups:QUEUE and ipp:// printers"},
        {"socket://printer.shop", PrinterFormat::automatic, "a device, FIFO, file or socket:// printer gets"},
        {"cups:office", PrinterFormat::escp, "does not suit FORMAT: sheets of labels are printed as pages"},
        {"ipp://printer/ipp/print", PrinterFormat::zpl, "printed as pages (auto or raster)"},
    };
    for (const Row& row : rows) {
        // The last three arguments are the names the message uses for the sheet, format and
        // printer settings. Plain words stand in for them here, so the expected texts show where
        // each name lands. The destination is dereferenced unchecked, so every row must hold a
        // well-formed one.
        const std::string refusal =
            sheetRefusal(*parsePrinterDestination(row.printer), row.format, "SHEET", "FORMAT", "PRINTER");
        // An empty expected text needs a branch of its own: find("") succeeds in any string and
        // would prove nothing.
        if (!*row.refusal) {
            EXPECT_EQ(refusal, "") << row.printer;
            continue;
        }
        EXPECT_EQ(refusal.rfind("SHEET does not suit ", 0), 0u) << refusal;
        EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
    }
}

// Every symbology suits every printer: the 9-pin label draws them all in its
// graphics, the rendered printers lay them out.
TEST(Settings, EverySymbologySuitsEveryPrinter) {
    struct Row {
        const char* printer;
        const char* format;
        const char* symbology;
        LabelSymbology expected;
    };
    // Empty strings stand for the default printer and format, as parse() treats an empty variable
    // like an unset one. The rows mix paths, sockets, queues and ipp printers with byte and page
    // formats, so a rule tying a symbology to one kind of printer would show up as a refused row.
    const Row rows[] = {
        {"", "", "ean13", LabelSymbology::ean13},
        {"/dev/usb/lp0", "", "code128", LabelSymbology::code128},
        {"socket://printer.shop", "", "qr", LabelSymbology::qr},
        {"cups:labels", "escp", "upca", LabelSymbology::upca},
        {"/dev/usb/lp0", "", "code39", LabelSymbology::code39},
        {"cups:labels", "", "ean8", LabelSymbology::ean8},
        {"ipp://localhost:8631/ipp/print/zpl", "raster", "ean8", LabelSymbology::ean8},
        {"socket://printer.shop", "zpl", "qr", LabelSymbology::qr},
    };
    for (const Row& row : rows) {
        // Three variables are set together, since a refusal of the pair could arise only with
        // printer, format and symbology all known.
        const auto r = parse({{"TAVOMIRE_PRINTER", row.printer},
                              {"TAVOMIRE_PRINTER_FORMAT", row.format},
                              {"TAVOMIRE_SYMBOLOGY", row.symbology}});
        ASSERT_TRUE(r.settings.has_value()) << row.printer << " " << row.symbology << ": " << r.error;
        EXPECT_EQ(r.settings->symbology, row.expected) << row.printer << " " << row.symbology;
    }
}

// Label languages are sent as raw bytes, so the destination must take bytes and the label size
// must be known, either from the media or by asking the printer.
TEST(PrinterDestination, LabelLanguagesGoRawWithALabelStock) {
    const test::TemporaryFolder here;
    const std::string folder = here.path().string();
    // The path is named but this test does not create it, so the refusal must work for an output
    // file that does not exist yet. The folder itself does exist and serves below as a path that
    // is a directory.
    const std::string file = folder + "/labels.zpl";
    struct Row {
        std::string printer;
        const char* media;
        const char* refusal;  // part of it; empty: accepted
    };
    // Without a media the kind of path decides: /dev/null is a character device and passes, while
    // the file and the folder are refused. Letter paper is refused though a media is given, being
    // a sheet and not label stock. Queues and ipp printers are refused with and without a media,
    // so naming one does not help there.
    const Row rows[] = {
        {"socket://printer.shop", "oe_4x1-label_4x1in", ""},
        {"/dev/usb/lp0", "oe_2x1-label_2x1in", ""},
        {file, "oe_2x1-label_2x1in", ""},
        // A printer on a port or a character device is asked its stock at the run.
        {"socket://printer.shop", "", ""},
        {"/dev/null", "", ""},
        {file, "", "a FIFO or file cannot be asked"},
        {folder, "", "--media is missing"},
        {"/dev/usb/lp0", "na_letter_8.5x11in", "sheet paper"},
        {"cups:labels", "oe_4x1-label_4x1in", "raw bytes"},
        {"cups:labels", "", "raw bytes"},
        {"ipp://localhost:8631/ipp/print/zpl", "oe_4x1-label_4x1in", "raw bytes"},
    };
    for (const Row& row : rows) {
        // The option names are passed in and come back in the message, which is why the checks
        // below expect it to start with "--format zpl".
        const std::string refusal =
            labelLanguageRefusal(*parsePrinterDestination(row.printer), "--format zpl", row.media, "--media");
        if (*row.refusal == '\0') {
            EXPECT_EQ(refusal, "") << row.printer << " " << row.media;
            continue;
        }
        EXPECT_EQ(refusal.rfind("--format zpl ", 0), 0u) << refusal;
        EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
    }
}

// The prefix decides the kind, and text without a known one is a path. Writing "./" before
// "cups:file" therefore keeps it a file name where "cups:file" would be a queue.
TEST(PrinterDestination, TheFormsAndWhatTheyName) {
    using Kind = PrinterDestination::Kind;
    struct Row {
        const char* text;
        Kind kind;
        const char* name;  // path, host or queue
        // Holds 9100 for paths and queues too, where the text gives no port; ipp addresses default
        // to 631. Brackets around an IPv6 address are needed to tell its colons from the port's
        // and are dropped from the host.
        uint16_t port;
    };
    const Row rows[] = {
        {"/dev/usb/lp0", Kind::path, "/dev/usb/lp0", 9100},
        {"./cups:file", Kind::path, "./cups:file", 9100},
        {"socket://printer", Kind::socket, "printer", 9100},
        {"socket://10.0.0.7:9101", Kind::socket, "10.0.0.7", 9101},
        {"socket://[fe80::1]", Kind::socket, "fe80::1", 9100},
        {"socket://[::1]:65535", Kind::socket, "::1", 65535},
        {"cups:labels", Kind::cups, "labels", 9100},
        {"ipp://localhost/ipp/print/zpl", Kind::ipp, "localhost", 631},
        {"ipps://[::1]:8631/ipp/print", Kind::ipp, "::1", 8631},
        {"ipp://10.0.0.7:8000/printers/a", Kind::ipp, "10.0.0.7", 8000},
    };
    for (const Row& row : rows) {
        const auto d = parsePrinterDestination(row.text);
        ASSERT_TRUE(d) << row.text;
        EXPECT_EQ(d->kind, row.kind) << row.text;
        // The name sits in a different field for each kind, and both socket and ipp use host.
        EXPECT_EQ(row.kind == Kind::path ? d->path : row.kind == Kind::cups ? d->queue : d->host, row.name);
        EXPECT_EQ(d->port, row.port) << row.text;
    }
    // ipps shares Kind::ipp with ipp, so the tls flag is what tells them apart. The resource keeps
    // its leading slash.
    const auto ipps = parsePrinterDestination("ipps://[::1]:8631/ipp/print");
    ASSERT_TRUE(ipps);
    EXPECT_TRUE(ipps->tls);
    EXPECT_EQ(ipps->resource, "/ipp/print");
    EXPECT_FALSE(parsePrinterDestination("ipp://h/p")->tls);
    // Bytes outside printable ASCII are shown as \x and two hexadecimal digits, so an escape
    // sequence in a printer's name reaches the terminal as text and is not acted on.
    EXPECT_EQ(shownDestination("lp\x1b[2J\xff"), "lp\\x1b[2J\\xff");
}

TEST(Settings, TheMessageIsOnePrintableLineWhateverTheValue) {
    // Combines what could break a message: a newline, a terminal escape sequence, the quote that
    // would end the quoted value and the backslash used for escaping. The long tail and the byte
    // 0xff are added below.
    std::string nasty = "mo\nno\x1b[2J\"\\";
    nasty += std::string(200, 'x');
    nasty += "\xff";
    const auto r = parse({{"TAVOMIRE_DISPLAY", nasty}});
    ASSERT_FALSE(r.settings);
    // Holds whether char is signed or not: 0xff fails the lower bound as a negative number or the
    // upper one as 255.
    for (char c : r.error) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(static_cast<unsigned char>(c));
    // The newline appears as \x0a and the escape as \x1b, while the quote and the backslash each
    // get a backslash before them, so the shown value cannot be mistaken for its own end.
    EXPECT_NE(r.error.find("\"mo\\x0ano\\x1b[2J\\\"\\\\"), std::string::npos) << r.error;
    // The 200 letters alone would pass this limit, so the value has to be cut short in the
    // message.
    EXPECT_LT(r.error.size(), 160u);
}

}  // namespace
}  // namespace tav
