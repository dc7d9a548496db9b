/*
 * Drives one printer run at a time: beginRun opens a link for the destination, sendLabel and send
 * pass it labels or bytes, and endRun finishes and releases it. sent_ is the run's byte position,
 * and labels_ marks on it where each label starts and ends, so the bytes a link has taken can be
 * turned into a count of labels. Calls that can fail on the link go through throughLink, which
 * makes that count and drops the run on a fault. For a ZPL printer that answers its status query,
 * printed_ comes from the printer's own count of waiting formats instead.
 */
#include "platform/linux/printer/linux_printer_port.h"

#include <signal.h>

#include <algorithm>
#include <thread>

#include "base/program_error.h"

namespace tav {

namespace {

// ZPL's host status query, and its command that cancels every format in the
// printer's buffer.
constexpr std::string_view hostStatusQuery = "~HS";
constexpr std::string_view cancelAllFormats = "~JA";
// ZPL's host identification (model, firmware, dots per millimetre, ...) and
// its configuration label returned as text, inside a format of its own.
constexpr std::string_view hostIdentificationQuery = "~HI";
constexpr std::string_view configurationQuery = "^XA^HH^XZ";
// EPL2's configuration as lines of text, its label width (q) and length (Q)
// among them; on a line of its own.
constexpr std::string_view epl2ConfigurationQuery = "\nUQ\n";
// The longest side a label is laid out to (ZPL's ^PW and ^LL, EPL2's q and
// Q), in dots: a printer's word beyond it is not believed.
constexpr int longestLabelSide = 32000;
// How often a printer working through its buffer is asked again.
constexpr auto printedPollPause = std::chrono::milliseconds(100);

void ignoreSignal(int signal) {
    // With the signal ignored, a write fails with EPIPE or EFBIG instead of ending the process.
    // The setting holds for the whole process and outlasts the port.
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

// Bytes still collected are dropped here, so a run must reach endRun to be delivered in full.
LinuxPrinterPort::~LinuxPrinterPort() { abandonRun(); }

PrinterPort::Taking LinuxPrinterPort::beginRun(std::string_view jobTitle) {
    // A run still open is let go before the counts start again. render_.startLabel is not reset,
    // so what sheetsUsed changed carries over into this run.
    abandonRun();
    labels_.clear();
    sent_ = 0;
    labelsTaken_ = 0;
    deliveredJob_.reset();
    // A destination that could not be parsed is reported when a run begins, not when the port is
    // built.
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
    // A copy for this run: a language found through the device ID below changes runFormat_ alone,
    // so the next run starts from the setting and asks again.
    runFormat_ = render_.format;
    model_.clear();
    if (isLabelLanguage(runFormat_) && takesJobs)
        raisePrinterFault(err::deviceIoError, pos::printerSetting, name_,
                          "ZPL and EPL2 labels (TAVOMIRE_PRINTER_FORMAT=zpl or epl2) go to destinations that take "
                          "raw bytes, not cups:QUEUE and ipp:// printers");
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
    // The larger of the two sizes: a link that gathers 65536 bytes sets 65536, one that gathers
    // none leaves 16384.
    writeAt_ = std::max(blockSize, link_->gatherBytes());
    buffer_.reserve(writeAt_);
    asksStatus_ = false;
    printed_ = 0;
    if (runFormat_ == PrinterFormat::automatic && destination_->kind == PrinterDestination::Kind::path &&
        render_.pageMaker) {
        // A USB label printer names its language in its device ID.
        if (const auto id = link_->deviceId()) {
            const labelpage::DeviceLanguage named = render_.pageMaker->languageOfDeviceId(*id);
            if (named.language) {
                runFormat_ =
                    *named.language == labelpage::PrinterLanguage::zpl ? PrinterFormat::zpl : PrinterFormat::epl2;
                model_ = named.model;
            }
        }
    }
    if (isLabelLanguage(runFormat_)) {
        const AskedStock asked = askStock();
        // Wrapped in throughLink although no bytes move, so that a refused label stock also
        // releases the printer.
        throughLink([&](PrinterLink&) { startLanguagePages(asked); });
    }
    // Asked before the first label's bytes, once every label is made.
    statusPending_ = runFormat_ == PrinterFormat::zpl && render_.pageMaker && link_->answers();
    return Taking::taken;
}

std::vector<std::string> LinuxPrinterPort::checkLabelsFit(const std::vector<PrinterLabel>& labels) {
    std::vector<std::string> notes;
    throughLink([&](PrinterLink& link) {
        if (languagePages_) {
            // languageLabel is called for the refusal it raises, and its bytes are dropped. The
            // first label that cannot be laid out ends the run; the others add their notes in
            // label order.
            for (const PrinterLabel& label : labels) {
                (void)languageLabel(label);
                const labelpage::MadeLabel& made = languagePages_->made(label);
                notes.insert(notes.end(), made.notes.begin(), made.notes.end());
            }
            return;
        }
        notes = link.checkLabels(labels);
    });
    return notes;
}

// Gives one of three results: asked false, when the settings stand; asked true with `missing`
// filled, at the first answer that fails; or asked true with all sizes set. startLanguagePages
// tells them apart by these two fields.
LinuxPrinterPort::AskedStock LinuxPrinterPort::askStock() {
    AskedStock asked;
    if (!isLabelLanguage(runFormat_) || !render_.media.empty() || render_.sheet || !render_.pageMaker ||
        !link_->answers())
        return asked;
    asked.asked = true;
    const labelpage::LabelPageMaker& maker = *render_.pageMaker;
    asked.dotsPerInch = render_.dotsPerInch;
    if (runFormat_ == PrinterFormat::epl2) {
        // UQ does not say the resolution: the setting's stays.
        const auto answer = askPrinter(epl2ConfigurationQuery, [&](std::string_view received) {
            // The same parser decides when the answer is complete and later reads the values from
            // it, so reading can stop as soon as the answer is whole.
            return maker.labelSizeOfEpl2Configuration(received).whole;
        });
        const labelpage::LabelSizeWord size =
            answer ? maker.labelSizeOfEpl2Configuration(*answer) : labelpage::LabelSizeWord{};
        // A value of 812 passes; 0, 40000 or an absent value counts as not said.
        const auto believed = [](const std::optional<int>& dots) {
            return dots && *dots > 0 && *dots <= longestLabelSide;
        };
        if (!believed(size.widthDots) || !believed(size.lengthDots)) {
            asked.missing = answer ? "UQ gives no q width and Q length of 1 to 32000 dots"
                                   : "no answer to UQ with its q width and Q length";
            return asked;
        }
        asked.widthDots = *size.widthDots;
        asked.lengthDots = *size.lengthDots;
        return asked;
    }
    // A resolution given in the settings skips this query and stays as set above.
    if (!render_.dotsPerInchGiven) {
        const auto answer = askPrinter(hostIdentificationQuery, [&](std::string_view received) {
            return maker.resolutionOfIdentification(received).whole;
        });
        const auto dots = answer ? maker.resolutionOfIdentification(*answer).value : std::nullopt;
        if (!dots) {
            asked.missing = answer ? "~HI names no print head resolution" : "no answer to ~HI";
            return asked;
        }
        asked.dotsPerInch = *dots;
    }
    const auto configuration = askPrinter(
        configurationQuery, [&](std::string_view received) { return maker.printWidthOfConfiguration(received).whole; });
    const auto width = configuration ? maker.printWidthOfConfiguration(*configuration).value : std::nullopt;
    if (!width || *width <= 0 || *width > longestLabelSide) {
        asked.missing = configuration ? "^HH gives no PRINT WIDTH of 1 to 32000 dots" : "no answer to ^HH";
        return asked;
    }
    asked.widthDots = *width;
    // Label length comes from the status answer, so this is one more query to the printer, made
    // after the width is known.
    const auto status = askHostStatus(hostStatusWait);
    if (!status || !status->labelLengthDots || *status->labelLengthDots > longestLabelSide) {
        asked.missing = status ? "~HS gives no label length" : "no answer to ~HS";
        return asked;
    }
    asked.lengthDots = *status->labelLengthDots;
    return asked;
}

std::optional<std::string> LinuxPrinterPort::askPrinter(std::string_view query,
                                                        const std::function<bool(std::string_view)>& whole) {
    put(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(query.data()), query.size()));
    // A query is a few bytes, which put would merely collect; without the flush the printer would
    // not see it and the read would wait in vain.
    flush();
    std::optional<std::string> answer;
    throughLink([&](PrinterLink& link) { answer = link.readAnswer(hostStatusWait, whole); });
    return answer;
}

void LinuxPrinterPort::startLanguagePages(const AskedStock& asked) {
    labelpage::PageMedia media;
    media.name = render_.media;
    if (const auto size = labelpage::mediaSizeOfName(render_.media)) {
        media.width = size->width;
        media.height = size->height;
    }
    int dotsPerInch = render_.dotsPerInch;
    // Sizes the printer gave replace the setting's. 812 by 1218 dots at 203 dots per inch make a
    // label of 4 by 6 inches.
    if (asked.asked && asked.missing.empty()) {
        dotsPerInch = asked.dotsPerInch;
        media = labelpage::mediaOfDots(asked.widthDots, asked.lengthDots, dotsPerInch);
    }
    const std::string setting = "set TAVOMIRE_MEDIA (--media), such as oe_4x1-label_4x1in";
    // Tested before the size below, so the cause names the answer that was missing instead of
    // saying the printer cannot be asked.
    if (asked.asked && !asked.missing.empty())
        raisePrinterFault(err::deviceIoError, pos::printerMedia, name_,
                          (model_.empty() ? std::string("the printer") : model_) + " does not say its label stock (" +
                              asked.missing + "): " + setting);
    const std::string printer = model_.empty() ? std::string("a ZPL or EPL2 printer") : model_;
    // Reached without a usable size when the printer was not asked; a sheet size is refused as
    // well.
    if (media.width <= 0 || labelpage::isSheet(media))
        raisePrinterFault(err::deviceIoError, pos::printerMedia, name_,
                          printer + " cannot be asked its label stock: " + setting);
    languagePages_.emplace(render_.pageMaker, media, labelpage::Resolution{dotsPerInch, dotsPerInch});
}

// Needs languagePages_ to be set. Callers run it inside throughLink, so a refusal ends the run and
// releases the printer.
std::string LinuxPrinterPort::languageLabel(const PrinterLabel& label) {
    const labelpage::MadeLabel& made = languagePages_->made(label);
    if (!made.label) raisePrinterFault(err::deviceIoError, pos::printerMedia, name_, made.refusal);
    const auto language =
        runFormat_ == PrinterFormat::epl2 ? labelpage::PrinterLanguage::epl2 : labelpage::PrinterLanguage::zpl;
    return render_.pageMaker->encodeLabel(*made.label, language);
}

std::optional<labelpage::HostStatusWord> LinuxPrinterPort::askHostStatus(std::chrono::milliseconds wait) {
    put(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(hostStatusQuery.data()), hostStatusQuery.size()));
    flush();
    const labelpage::LabelPageMaker& maker = *render_.pageMaker;
    std::optional<std::string> answer;
    throughLink([&](PrinterLink& link) {
        answer = link.readAnswer(wait, [&](std::string_view received) { return maker.hostStatusOf(received).whole; });
    });
    if (!answer) return std::nullopt;
    labelpage::HostStatusWord word = maker.hostStatusOf(*answer);
    // heedHostStatus reads formatsInBuffer without testing it, so a status that lacks it is
    // treated as no answer.
    if (!word.formatsInBuffer) return std::nullopt;
    return word;
}

labelpage::HostStatusWord LinuxPrinterPort::hostStatusNow() {
    const PrinterTimeout timeout(timeoutSeconds_);
    // No time-out gives 60 seconds; otherwise the time-out is used, but at least hostStatusWait:
    // 30 seconds stay 30, half a second becomes one.
    const auto wait = timeout.none() ? std::chrono::milliseconds(60000)
                                     : std::max(hostStatusWait,
                                                std::chrono::duration_cast<std::chrono::milliseconds>(timeout.limit()));
    const auto word = askHostStatus(wait);
    if (word) return *word;
    // The printer's own count is used here, since bytes it has taken may still wait unprinted in
    // its buffer.
    labelsTaken_ = printed_;
    abandonRun();
    raisePrinterFault(err::deviceTimeout, pos::printerTimeout, name_, "the printer no longer answers its status query");
}

void LinuxPrinterPort::heedHostStatus(const labelpage::HostStatusWord& word) {
    const long sent = labels_.labelsSent();
    // With 5 labels sent and 2 formats waiting, 3 have printed. The clamp keeps the count from
    // falling below an earlier one or passing the labels sent: 7 waiting would give -2, and
    // printed_ stays.
    const long printed = std::clamp<long>(sent - *word.formatsInBuffer, printed_, sent);
    if (printed != printed_) {
        printedChanged_ = PrinterClock::now();
        printed_ = printed;
        if (printedWatch_) printedWatch_(printed_);
    }
    // The count is brought up to date first, so a reported fault still credits the labels printed
    // before it.
    if (word.faults.empty()) return;
    // What waits in its buffer would print once it is mended, and again in
    // the run that resumes: it is cancelled.
    try {
        throughLink([&](PrinterLink& link) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(cancelAllFormats.data());
            // Written straight to the link, past put, so the command is not counted in sent_ and
            // cannot be left in buffer_.
            link.write({bytes, cancelAllFormats.size()}, {});
            link.finish();
        });
    } catch (const ProgramError&) {
        // The printer check below says what matters.
    }
    // Set after the cancel, because a failed cancel makes throughLink store a count based on
    // bytes. The link may already be gone by then, which abandonRun allows.
    labelsTaken_ = printed_;
    abandonRun();
    std::string words;
    for (const std::string& fault : word.faults) words += (words.empty() ? "" : ", ") + fault;
    raisePrinterFault(err::deviceIoError, pos::printerState, name_,
                      (model_.empty() ? std::string("the printer") : model_) + " reports: " + words);
}

void LinuxPrinterPort::waitUntilPrinted() {
    const PrinterTimeout timeout(timeoutSeconds_);
    for (;;) {
        const labelpage::HostStatusWord word = hostStatusNow();
        heedHostStatus(word);
        // Tested before the time-out and the stop request, so a run whose last label has just
        // printed ends well.
        if (printed_ >= labels_.labelsSent()) return;
        // Measured from the last rise of the count, not from the start of the wait: with a
        // time-out of 30 seconds, a printer that finishes a label every 20 seconds is never cut
        // off.
        if (timeout.expired(printedChanged_)) {
            labelsTaken_ = printed_;
            abandonRun();
            raisePrinterFault(err::deviceTimeout, pos::printerTimeout, name_,
                              "the printer printed no label for " + timeout.spelled());
        }
        if (stopWanted_ && stopWanted_()) {
            labelsTaken_ = printed_;
            abandonRun();
            raisePrinterFault(err::deviceIoError, pos::printerStopped, name_, "the wait for the printer was stopped");
        }
        std::this_thread::sleep_for(printedPollPause);
    }
}

// Steps must not call throughLink themselves: the inner call would release the link on a fault,
// and the outer one still reads its byte counts from it.
void LinuxPrinterPort::throughLink(const std::function<void(PrinterLink&)>& step) {
    if (!link_) raiseError(err::illegalFunctionCall, pos::printerNotTaken, name_ + ": no run has taken the printer");
    try {
        step(*link_);
    } catch (const ProgramError& failure) {
        // Read before abandonRun destroys the link. If labels end at bytes 500 and 1000 and the
        // link has taken 700, one label counts as taken.
        const uint64_t bytes = link_->bytesTaken();
        const LabelsTaken::Count taken = labels_.count(bytes, link_->bytesReached());
        labelsTaken_ = taken.whole;
        sheetsUsed();
        abandonRun();
        if (!taken.partOfNext) throw;
        ProgramError told(failure.errorNumber, failure.codePosition,
                          std::string(failure.what()) + "; part of a label may have printed");
        throw told;
    }
}

void LinuxPrinterPort::send(std::span<const uint8_t> bytes) {
    // What belongs to no label is the 9-pin printer's closing command, which
    // means nothing to a printer that speaks a label language.
    if (languagePages_) return;
    put(bytes);
}

void LinuxPrinterPort::put(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    // Counts bytes when they are handed over, not when they are written, so label marks stay right
    // while bytes wait in buffer_.
    sent_ += bytes.size();
    // With writeAt_ at 16384 and 16000 bytes waiting, 300 more are collected, while 384 more reach
    // the mark and go out.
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
    // Three ways from here: the link takes the label whole, the label's page goes out in a printer
    // language, or its own bytes go out unchanged.
    if (link_ && link_->takesLabels()) {
        // The printer makes the label's page itself: the bytes only count.
        labels_.labelStarts(sent_);
        // Moves on by the label's own size although those bytes are not written, so the end passed
        // to takeLabel lies on the same scale as the marks in labels_.
        sent_ += label.bytes.size();
        labels_.labelEnds(sent_);
        throughLink([&](PrinterLink& link) { link.takeLabel(label, sent_); });
        return;
    }
    if (languagePages_) {
        std::string bytes;
        // The label is encoded before the status query, so one that is refused leaves the query
        // unsent.
        throughLink([&](PrinterLink&) { bytes = languageLabel(label); });
        if (statusPending_) {
            // Cleared before asking, so the query is tried once a run. Without an answer
            // asksStatus_ stays false and labels are counted by bytes.
            statusPending_ = false;
            if (const auto word = askHostStatus(hostStatusWait)) {
                asksStatus_ = true;
                link_->printerCountsLabels();
                // No label has been sent yet, so the count stays 0 and this call matters for its
                // faults: a printer without paper stops the run before any label bytes.
                heedHostStatus(*word);
            }
        }
        // The status query before it belongs to no label.
        labels_.labelStarts(sent_);
        put(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        finishLabel();
        // The time-out of the wait for the printed count runs from the last label.
        printedChanged_ = PrinterClock::now();
        // Formats still waiting are no fault here; the next label may follow while earlier ones
        // print.
        if (asksStatus_) heedHostStatus(hostStatusNow());
        return;
    }
    labels_.labelStarts(sent_);
    put(label.bytes);
    finishLabel();
}

void LinuxPrinterPort::finishLabel() {
    labels_.labelEnds(sent_);
    // A link that gathers nothing gets the rest of the label before it hears that the label has
    // ended. One that gathers keeps whole labels in buffer_ until the size tested below is
    // reached.
    if (!link_ || link_->gatherBytes() == 0) flush();
    throughLink([&](PrinterLink& link) { link.labelEnds(sent_); });
    if (buffer_.size() >= link_->gatherBytes()) flush();
}

void LinuxPrinterPort::endRun() {
    // The link is told before the flush, so it knows that the bytes still gathered are the last of
    // the labels.
    throughLink([](PrinterLink& link) { link.lastLabelSent(); });
    flush();
    // The wait sends status queries over the link, so it has to come before finish and the
    // release.
    if (asksStatus_) waitUntilPrinted();
    throughLink([](PrinterLink& link) { link.finish(); });
    labelsTaken_ = labels_.labelsSent();
    sheetsUsed();
    // Read before the link is destroyed on the next line.
    deliveredJob_ = link_->jobFacts();
    link_.reset();
}

void LinuxPrinterPort::sheetsUsed() {
    // The sheet used before has printed: the next are whole.
    if (labelsTaken_ > 0) render_.startLabel = 1;
}

// Leaves labelsTaken_ and the marks in labels_ alone, so the count can still be read after a
// fault. With no run open it changes nothing that matters to the next one.
void LinuxPrinterPort::abandonRun() {
    buffer_.clear();
    languagePages_.reset();
    link_.reset();
}

void LinuxPrinterPort::flush() {
    if (buffer_.empty()) return;
    throughLink([&](PrinterLink& link) { link.write(buffer_, {}); });
    // Reached after a write that succeeded; on a fault throughLink has already emptied the buffer
    // through abandonRun.
    buffer_.clear();
}

}  // namespace tav
