#include "platform/linux/printer/linux_printer_port.h"

#include <signal.h>

#include <algorithm>

#include "base/program_error.h"

namespace tav {

namespace {

void ignoreSignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

LinuxPrinterPort::LinuxPrinterPort(const std::string& destination, double timeoutSeconds, RenderRequest render,
                                   const labelpage::LabelPageMaker* pageMaker)
    : spelled_(destination.empty() ? std::string("LPT1.PRN") : destination),
      destination_(parsePrinterDestination(spelled_)),
      name_(shownDestination(spelled_)),
      timeoutSeconds_(timeoutSeconds),
      render_(std::move(render)) {
    render_.pageMaker = pageMaker;
    // A reader that goes away and a file-size limit are faults of the run,
    // reported as such, never the end of the program.
    ignoreSignal(SIGPIPE);
    ignoreSignal(SIGXFSZ);
}

LinuxPrinterPort::~LinuxPrinterPort() { abandonRun(); }

PrinterPort::Taking LinuxPrinterPort::beginRun(std::string_view jobTitle) {
    abandonRun();
    labels_.clear();
    sent_ = 0;
    labelsTaken_ = 0;
    deliveredJob_.reset();
    if (!destination_) {
        raisePrinterFault(err::deviceIoError, pos::printerSetting, name_, "this is not a printer destination");
    }
    const bool takesJobs =
        destination_->kind == PrinterDestination::Kind::cups || destination_->kind == PrinterDestination::Kind::ipp;
    if (render_.format == PrinterFormat::raster && !takesJobs) {
        raisePrinterFault(err::deviceIoError, pos::printerSetting, name_,
                          "rendered pages (TAVOMIRE_PRINTER_FORMAT=raster) go only to cups:QUEUE and ipp:// printers");
    }
    languagePages_.reset();
    if (isLabelLanguage(render_.format)) {
        if (takesJobs)
            raisePrinterFault(err::deviceIoError, pos::printerSetting, name_,
                              "ZPL and EPL2 labels (TAVOMIRE_PRINTER_FORMAT=zpl or epl2) go to destinations that take "
                              "raw bytes, not cups:QUEUE and ipp:// printers");
        labelpage::PageMedia media;
        media.name = render_.media;
        if (const auto size = labelpage::mediaSizeOfName(render_.media)) {
            media.width = size->width;
            media.height = size->height;
        }
        if (media.width <= 0 || labelpage::isSheet(media))
            raisePrinterFault(err::deviceIoError, pos::printerSetting, name_,
                              "a ZPL or EPL2 printer's label stock is not known (TAVOMIRE_MEDIA)");
        languagePages_.emplace(render_.pageMaker, media,
                               labelpage::Resolution{render_.dotsPerInch, render_.dotsPerInch});
    }
    const PrinterRun run{name_, PrinterTimeout(timeoutSeconds_), std::string(jobTitle), stopWanted_, printedWatch_};
    switch (destination_->kind) {
    case PrinterDestination::Kind::path: link_ = openPathPrinter(destination_->path, run); break;
    case PrinterDestination::Kind::socket:
        link_ = openSocketPrinter(destination_->host, destination_->port, run);
        break;
    case PrinterDestination::Kind::cups: link_ = openCupsQueue(destination_->queue, run, render_); break;
    case PrinterDestination::Kind::ipp: link_ = openIppPrinter(*destination_, run, render_); break;
    }
    if (!link_) return Taking::busy;
    writeAt_ = std::max(blockSize, link_->gatherBytes());
    buffer_.reserve(writeAt_);
    return Taking::taken;
}

std::vector<std::string> LinuxPrinterPort::checkLabelsFit(const std::vector<PrinterLabel>& labels) {
    std::vector<std::string> notes;
    throughLink([&](PrinterLink& link) {
        if (languagePages_) {
            for (const PrinterLabel& label : labels) {
                (void)languageLabel(label);
                const labelpage::MadeLabel& made = languagePages_->made(label);
                notes.insert(notes.end(), made.notes.begin(), made.notes.end());
            }
            return;
        }
        if (!link.takesLabels())
            for (const PrinterLabel& label : labels) refuseOnNinePin(label);
        notes = link.checkLabels(labels);
    });
    return notes;
}

void LinuxPrinterPort::refuseOnNinePin(const PrinterLabel& label) {
    if (printsOnNinePin(label.symbology)) return;
    // The 9-pin label draws Code 39 alone.
    raisePrinterFault(err::deviceIoError, pos::printerSetting, name_,
                      "this printer takes ESC/P bytes, whose labels carry Code 39 alone, not " +
                          std::string(labelSymbologyName(label.symbology)) +
                          " (TAVOMIRE_SYMBOLOGY=code39 or auto, or TAVOMIRE_PRINTER_FORMAT=raster)");
}

std::string LinuxPrinterPort::languageLabel(const PrinterLabel& label) {
    const labelpage::MadeLabel& made = languagePages_->made(label);
    if (!made.label) raisePrinterFault(err::deviceIoError, pos::printerMedia, name_, made.refusal);
    const auto language = render_.format == PrinterFormat::epl2 ? labelpage::PrinterLanguage::epl2
                                                                 : labelpage::PrinterLanguage::zpl;
    return render_.pageMaker->encodeLabel(*made.label, language);
}

void LinuxPrinterPort::throughLink(const std::function<void(PrinterLink&)>& step) {
    if (!link_) raiseError(err::illegalFunctionCall, pos::printerNotTaken, name_ + ": no run has taken the printer");
    try {
        step(*link_);
    } catch (const ProgramError& failure) {
        const uint64_t bytes = link_->bytesTaken();
        const LabelsTaken::Count taken = labels_.count(bytes, link_->bytesReached());
        labelsTaken_ = taken.whole;
        abandonRun();
        if (!taken.partOfNext) throw;
        ProgramError told(failure.errorNumber, failure.codePosition,
                          std::string(failure.what()) + "; part of a label may have printed");
        throw told;
    }
}

void LinuxPrinterPort::send(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    sent_ += bytes.size();
    if (buffer_.size() + bytes.size() < writeAt_) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return;
    }
    // A large piece goes out at once, together with what was collected
    // before it, without being copied.
    throughLink([&](PrinterLink& link) { link.write(buffer_, bytes); });
    buffer_.clear();
}

void LinuxPrinterPort::sendLabel(const PrinterLabel& label) {
    if (link_ && link_->takesLabels()) {
        // The printer makes the label's page itself: the bytes only count.
        sent_ += label.bytes.size();
        labels_.labelEnds(sent_);
        throughLink([&](PrinterLink& link) { link.takeLabel(label, sent_); });
        return;
    }
    if (languagePages_) {
        std::string bytes;
        throughLink([&](PrinterLink&) { bytes = languageLabel(label); });
        send(bytes);
        finishLabel();
        return;
    }
    throughLink([&](PrinterLink&) { refuseOnNinePin(label); });
    send(label.bytes);
    finishLabel();
}

void LinuxPrinterPort::finishLabel() {
    labels_.labelEnds(sent_);
    if (!link_ || link_->gatherBytes() == 0) flush();
    throughLink([&](PrinterLink& link) { link.labelEnds(sent_); });
    if (buffer_.size() >= link_->gatherBytes()) flush();
}

void LinuxPrinterPort::endRun() {
    flush();
    throughLink([](PrinterLink& link) { link.finish(); });
    labelsTaken_ = labels_.labelsSent();
    deliveredJob_ = link_->jobFacts();
    link_.reset();
}

void LinuxPrinterPort::abandonRun() {
    buffer_.clear();
    languagePages_.reset();
    link_.reset();
}

void LinuxPrinterPort::flush() {
    if (buffer_.empty()) return;
    throughLink([&](PrinterLink& link) { link.write(buffer_, {}); });
    buffer_.clear();
}

}  // namespace tav
