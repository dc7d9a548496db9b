// tavomire-print: the label program's labels without the screen, from the
// command line or from a CSV list, to any printer destination the label
// program prints to. Everything is checked before the first byte is sent;
// the whole invocation is one printer session. Exit status 0 printed, 1 the
// printer failed or the run was stopped, 2 a bad command line or list.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/message_text.h"
#include "base/program_error.h"
#include "platform/cp437.h"
#include "platform/label_page/die_cut_sheets.h"
#include "platform/linux/label_font_file.h"
#include "platform/linux/printer/linux_printer_port.h"
#include "platform/printer_destination.h"
#include "platform/printer_label/printer_label.h"
#include "platform/settings.h"
#include "subsystems/barcode/code39_table.h"
#include "subsystems/label_pages/label_page_maker.h"
#include "tools/cli/tool_messages.h"
#include "tools/csv/csv_fields.h"
#include "tools/csv/csv_list_file.h"
#include "tools/print/database_mode.h"
#include "tools/print/label_file_options.h"
#include "tools/print/label_list.h"
#include "tools/print/media_fit.h"
#include "tools/print/print_job.h"
#include "tools/print/print_options.h"

namespace {

using namespace tav;
using namespace tav::print;

constexpr int done = cli::exitDone, failed = cli::exitFailed, badCommandLine = cli::exitBadInput;
using cli::print;
using cli::say;

std::string labels(long n) { return std::to_string(n) + (n == 1 ? " label" : " labels"); }

// The first signal that ends a program asks the job to stop after the
// current label; a second one ends the program at once.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void askToStop(int signal) { stopSignal = signal; }

void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = askToStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Progress on standard error when it is a terminal: labels done of all and
// the code printing, at most ten times a second.
class Watcher : public JobWatcher {
public:
    Watcher(bool showProgress, bool quiet, std::string destination)
        : showProgress_(showProgress), quiet_(quiet), destination_(std::move(destination)) {}
    ~Watcher() override { clearLine(); }

    bool waitWhileBusy() override {
        if (!toldBusy_ && !quiet_)
            say(destination_ + " is printing another run; this one starts when it ends (Ctrl+C gives up)");
        toldBusy_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return stopSignal == 0;
    }

    void labelStarting(long label, long total, const LabelLine& run) override {
        show(label == total, [&] {
            return "label " + std::to_string(label) + " of " + std::to_string(total) + ": " + cp437::toUtf8(run.code);
        });
    }

    // A printer that counts what it prints, working through what it has
    // taken: `label` of `total` printed.
    void printed(long label, long total) {
        show(label == total,
             [&] { return std::to_string(label) + " of " + std::to_string(total) + " labels printed"; });
    }

    bool stopNow() override { return stopSignal != 0; }
    void layoutNote(const std::string& code, const std::string& note) override {
        clearLine();
        say(cp437::toUtf8(code) + ": " + note);
    }
    bool showsProgress() const { return showProgress_; }

    void clearLine() {
        if (shown_) std::fputs("\r\x1b[K", stderr);
        shown_ = false;
    }

private:
    // The line from `words`, at most ten times a second unless `last`.
    void show(bool last, const std::function<std::string()>& words) {
        if (!showProgress_) return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && !last && now - lastShown_ < std::chrono::milliseconds(100)) return;
        lastShown_ = now;
        shown_ = true;
        const std::string line = "\rtavomire-print: " + words() + "\x1b[K";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }

    bool showProgress_, quiet_;
    std::string destination_;
    bool toldBusy_ = false, shown_ = false;
    std::chrono::steady_clock::time_point lastShown_;
};

// The runs of the invocation; false (and the problems said) when any is bad.
bool collectRuns(const PrintOptions& options, const Code39Table& table, std::vector<LabelLine>& runs) {
    if (!options.listPath) {
        LabelLine line;
        const std::vector<std::string> problems =
            checkLabelLine(options.code, options.text, "", "", options.defaults, table, line);
        for (const std::string& problem : problems) say(problem);
        if (!problems.empty()) return false;
        runs.push_back(std::move(line));
        return true;
    }
    const std::string& path = *options.listPath;
    const std::string shownPath = path == "-" ? "standard input" : quotedForMessage(path, 200);
    LabelListReader reader(options.defaults, table);
    if (const int error = csv::readListFile(path, reader); error != 0) {
        say("cannot read " + shownPath + ": " + std::strerror(error));
        return false;
    }
    try {
        runs = reader.finish();
    } catch (const LabelListError& e) {
        for (const std::string& problem : e.problems) say(shownPath + ": " + problem);
        return false;
    }
    return true;
}

// The job's name where the destination keeps jobs (CUPS), in code page 437.
std::string jobTitle(const PrintOptions& options, const std::vector<LabelLine>& runs) {
    if (!options.listPath) return "tavomire-print " + runs.front().code;
    const std::string& path = *options.listPath;
    const std::string name = path == "-" ? "standard input" : path.substr(path.find_last_of('/') + 1);
    std::string problem;
    const std::string title = csv::toCodePage437(name, problem);
    return "tavomire-print " + (problem.empty() ? title : withControlBytesEscaped(name));
}

// --dry-run: the labels each run would print, and where.
bool listRuns(const PrintOptions& options, const std::vector<LabelLine>& runs, long total,
              const std::string& destination) {
    std::string text;
    long first = 1;
    for (const LabelLine& run : runs) {
        const long last = first + run.count - 1;
        if (last >= options.startAt) {
            const long from = std::max(first, options.startAt);
            text += (from == last ? "label " + std::to_string(last)
                                  : "labels " + std::to_string(from) + " to " + std::to_string(last)) +
                    ": code " + quoted437(run.code) + run.found + ", text " + quoted437(run.text) +
                    (options.defaults.barCodes ? ", bar code size " + std::to_string(run.size) : ", no bar code") +
                    (run.line ? " (line " + std::to_string(run.line) + ")" : "") + "\n";
        }
        first = last + 1;
    }
    const long printing = total - options.startAt + 1;
    text += "tavomire-print: dry run: " + labels(printing) + (printing == total ? "" : " of " + std::to_string(total)) +
            " for " + withControlBytesEscaped(destination) + "; nothing printed\n";
    return print(text);
}

// The cause with the label that may have printed in part named: the first
// one not counted, where --start-at resumes.
std::string namedPart(std::string cause, long firstNotPrinted) {
    const std::string part = "; part of a label may have printed";
    if (cause.size() >= part.size() && cause.compare(cause.size() - part.size(), part.size(), part) == 0) {
        cause.resize(cause.size() - part.size());
        cause += "; part of label " + std::to_string(firstNotPrinted) + " may have printed";
    }
    return cause;
}

// How far a job that ended early got, and where to go on; `sheetResume`
// the options that put the rest on the right label of a sheet.
std::string progressNote(long lastDelivered, long total, long startAt, const std::string& sheetResume) {
    if (lastDelivered == 0) return "nothing printed";
    std::string note = "printed " + std::to_string(lastDelivered) + " of " + labels(total);
    if (startAt > 1) note += " (this run began at label " + std::to_string(startAt) + ")";
    return note + "; --start-at " + std::to_string(lastDelivered + 1) + (sheetResume.empty() ? "" : " " + sheetResume) +
           " resumes";
}

// On sheets: the first label of the sheet the rest begins on, a sheet used
// before while none has printed, else a whole one.
std::string sheetResume(const LinuxPrinterPort& printer, const RenderRequest& render) {
    if (!render.sheet) return {};
    return "--start-label " + std::to_string(printer.labelsTaken() > 0 ? 1 : render.startLabel);
}

int run(int argc, char** argv) {
    const ParsedCommandLine parsed = parseCommandLine(argc, argv);
    if (!parsed.problem.empty()) return cli::usageError(parsed.problem);
    const PrintOptions& options = parsed.options;
    if (options.help) return cli::answerHelp(usageText);
    if (options.version) return cli::answerVersion();

    // The printer settings of the label program, where the options leave them,
    // and with --database its memory top.
    const SettingsResult settings = parseSettings([&](std::string_view name) -> std::optional<std::string> {
        // What an option gives instead; the sheet and its start label where
        // --sheet or --media names the stock.
        const bool given =
            (name == "TAVOMIRE_PRINTER" && options.printer) ||
            (name == "TAVOMIRE_PRINTER_TIMEOUT" && options.timeoutSeconds) ||
            (name == "TAVOMIRE_MEDIA" && (options.media || options.sheet)) ||
            (name == "TAVOMIRE_PRINTER_FORMAT" && options.format) ||
            (name == "TAVOMIRE_PRINTER_RESOLUTION" && options.resolution) ||
            ((name == "TAVOMIRE_SHEET" || name == "TAVOMIRE_START_LABEL") && (options.sheet || options.media)) ||
            (name == "TAVOMIRE_START_LABEL" && options.startLabel);
        const bool read =
            name == "TAVOMIRE_PRINTER" || name == "TAVOMIRE_PRINTER_TIMEOUT" || name == "TAVOMIRE_MEDIA" ||
            name == "TAVOMIRE_PRINTER_FORMAT" || name == "TAVOMIRE_PRINTER_RESOLUTION" || name == "TAVOMIRE_SHEET" ||
            name == "TAVOMIRE_START_LABEL" || (name == "TAVOMIRE_MEMORY_TOP" && options.databaseDirectory);
        if (given || !read) return std::nullopt;
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    if (!settings.settings) {
        say(settings.error);
        return badCommandLine;
    }
    const std::string destination = options.printer.value_or(settings.settings->printer);
    const double timeoutSeconds = options.timeoutSeconds.value_or(settings.settings->printerTimeoutSeconds);
    // --format png and pdf are file formats only (label_file_options.h).
    const auto printerFormat = options.format ? parsePrinterFormat(*options.format) : std::nullopt;
    RenderRequest render;
    render.format = printerFormat.value_or(settings.settings->printerFormat);
    render.media = options.media.value_or(settings.settings->media);
    render.dotsPerInch = options.resolution.value_or(settings.settings->labelPrinterResolution);
    render.dotsPerInchGiven = options.resolution || settings.settings->labelPrinterResolutionGiven;
    // Rendered label pages to a file (-o FILE with --format png, pdf or raster).
    const LabelFileChoice toFile = labelFileChoice(options, render.media, std::getenv("TAVOMIRE_SYMBOLOGY"),
                                                   {settings.settings->sheet, settings.settings->startLabel});
    if (!toFile.problem.empty()) return cli::usageError(toFile.problem);
    if (!toFile.wanted && toFile.request.sheet) {
        render.sheet = toFile.request.sheet;
        render.startLabel = toFile.request.startLabel;
    }
    // Rendered labels: each code is checked by its symbology, not as Code 39.
    // A printer's labels: by the symbology asked for (Code 39 in auto).
    PrintOptions lineOptions = options;
    if (toFile.wanted) lineOptions.defaults.barCodes = false;
    lineOptions.defaults.symbology = toFile.symbology;
    const std::string printerNamed =
        options.printer ? "--printer " + destination
        : std::getenv("TAVOMIRE_PRINTER") && *std::getenv("TAVOMIRE_PRINTER")
            ? "TAVOMIRE_PRINTER=" + destination
            : "the printer " + destination + " (neither --printer nor TAVOMIRE_PRINTER is given)";
    if (render.sheet) {
        const char* formatSetting = std::getenv("TAVOMIRE_PRINTER_FORMAT");
        const std::string refusal =
            sheetRefusal(*parsePrinterDestination(destination), render.format, toFile.sheetNamed,
                         options.format ? "--format " + *options.format
                                        : "TAVOMIRE_PRINTER_FORMAT=" + std::string(formatSetting ? formatSetting : ""),
                         printerNamed);
        if (!refusal.empty()) {
            say(refusal + "; nothing printed");
            return badCommandLine;
        }
    }
    if (isLabelLanguage(render.format)) {
        const std::string refusal = labelLanguageRefusal(
            *parsePrinterDestination(destination),
            options.format ? "--format " + *options.format
                           : "TAVOMIRE_PRINTER_FORMAT=" + std::string(std::getenv("TAVOMIRE_PRINTER_FORMAT")),
            render.media, options.media ? "--media" : "--media NAME (or TAVOMIRE_MEDIA)");
        if (!refusal.empty()) {
            say(refusal + "; nothing printed");
            return badCommandLine;
        }
    }
    if (!toFile.wanted && render.format == PrinterFormat::raster) {
        const std::string refusal =
            renderedPagesRefusal(*parsePrinterDestination(destination),
                                 options.format ? "--format raster" : "TAVOMIRE_PRINTER_FORMAT=raster", printerNamed);
        if (!refusal.empty()) {
            say(refusal + "; nothing printed");
            return badCommandLine;
        }
    }
    Code39Table table;
    table.loadCode39Table();
    std::vector<LabelLine> runs;
    if (options.databaseDirectory) {
        DatabaseRuns found = collectDatabaseRuns(lineOptions, settings.settings->memoryTop, table);
        for (const std::string& message : found.messages) say(message);
        if (found.status != done) {
            say("nothing printed");
            return found.status;
        }
        runs = std::move(found.runs);
    } else if (!collectRuns(lineOptions, table, runs)) {
        say("nothing printed");
        return badCommandLine;
    }
    PrintJob job(runs, lineOptions.defaults.barCodes, table);
    job.setSymbology(toFile.symbology);
    if (options.startAt > job.total()) {
        say("--start-at " + std::to_string(options.startAt) + " is past the last label, " +
            std::to_string(job.total()) + "; nothing printed");
        return badCommandLine;
    }
    // Label files read the typeface themselves.
    if (toFile.wanted && !options.dryRun) return writeLabelFiles(toFile.request, runs);
    // The pages of printers that take them are laid out from the labels, in
    // the labels' typeface, read once, when the first such label is made: a
    // 9-pin run never reads it.
    const labelpages::LaidOutPageMaker pageMaker([] {
        FontBytes font = readLabelFont();
        return labelpages::LaidOutPageMaker::FontFile{std::move(font.bytes), std::move(font.problem)};
    });
    if (options.dryRun) {
        // Where the media is known and pages may be rendered for it, every
        // label must fit it, as the run would check.
        // On a sheet, that is its die-cut label.
        const std::optional<labelpage::PageMedia> media =
            render.sheet ? labelpage::dieCutLabelMedia(*render.sheet, labelpage::sheetPaper(*render.sheet))
                         : mediaOfName(render.media);
        if (!toFile.wanted && media && render.format != PrinterFormat::escp &&
            (takesRenderedPages(*parsePrinterDestination(destination)) || isLabelLanguage(render.format))) {
            const std::string misfit = firstMisfit(runs, options.defaults.barCodes, table, *media, options.startAt,
                                                   pageMaker, job.symbology());
            if (!misfit.empty()) {
                say(misfit + "; nothing printed");
                return badCommandLine;
            }
        }
        return listRuns(options, runs, job.total(), shownDestination(destination)) ? done : failed;
    }

    stopOnSignals();
    LinuxPrinterPort printer(destination, timeoutSeconds, render, &pageMaker);
    // Ctrl+C also gives up a wait on a printer that takes nothing.
    printer.watchForStop([] { return stopSignal != 0; });
    Watcher watcher(!options.quiet && isatty(STDERR_FILENO), options.quiet, printer.destinationName());
    printer.watchPrinted(
        [&watcher, &job, &options](long printed) { watcher.printed(options.startAt - 1 + printed, job.total()); });
    PrintJob::Ending ending;
    try {
        ending = job.print(printer, jobTitle(options, runs), options.startAt, watcher);
    } catch (const ProgramError& e) {
        watcher.clearLine();
        say(labelpage::withSheetLabelsNumbered(namedPart(e.what(), job.lastDelivered() + 1), job.lastDelivered() + 1) +
            "; " + progressNote(job.lastDelivered(), job.total(), options.startAt, sheetResume(printer, render)));
        // A label the media cannot take is refused before anything is sent.
        return e.codePosition == pos::printerMedia ? badCommandLine : failed;
    }
    watcher.clearLine();
    if (const auto job = printer.deliveredJob()) {
        // As lp says it; and a job that will not print until the queue is started.
        if (!options.quiet && !print("request id is " + job->queue + "-" + std::to_string(job->id) + " (1 file(s))\n"))
            return failed;
        if (job->queueStopped)
            say("the job waits on a stopped queue: it prints when the queue is started (cupsenable " + job->queue +
                ")");
    }
    if (ending == PrintJob::Ending::notTaken) {
        say("stopped while " + printer.destinationName() + " was printing another run; nothing printed");
        return failed;
    }
    if (ending == PrintJob::Ending::stopped && job.lastDelivered() < job.total()) {
        const char* by = stopSignal == SIGINT ? "Ctrl+C" : stopSignal == SIGTERM ? "SIGTERM" : "SIGHUP";
        say(std::string("stopped by ") + by + " after label " + std::to_string(job.lastDelivered()) + "; " +
            progressNote(job.lastDelivered(), job.total(), options.startAt, sheetResume(printer, render)));
        return failed;
    }
    if (watcher.showsProgress())
        say("printed " + labels(job.total() - options.startAt + 1) + " to " + printer.destinationName());
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    cli::setToolName("tavomire-print");
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        say(std::string("internal failure: ") + e.what());
    }
    return failed;
}
