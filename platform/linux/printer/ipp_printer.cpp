// IPP printers and CUPS queues that say what they take (ipp_printer.h).
// Every request goes through the CUPS client library (cups_library.h), on
// one connection a run, each wait bounded by the run's time-out.
#include "platform/linux/printer/ipp_printer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/program_error.h"
#include "platform/cp437.h"
#include "platform/escp/stream_error.h"
#include "platform/label_page/label_art.h"
#include "platform/label_page/label_sheet.h"
#include "platform/label_page/pwg_raster.h"
#include "platform/linux/printer/cups_printer.h"
#include "platform/linux/printer/host_lookup.h"
#include "platform/linux/printer/printer_capabilities.h"

namespace tav {

namespace {

using labelpage::PageMedia;

constexpr double waitSliceSeconds = 0.1;
constexpr int connectMsWithoutTimeout = 30000;
constexpr auto jobPollInterval = std::chrono::milliseconds(200);
// Asking for the printer's state after a fault, and cancelling a job given
// up, wait at most this long (or the time-out, when shorter).
constexpr auto asideWait = std::chrono::seconds(5);
// How often a job the printer prints as it reads is asked for its count.
constexpr auto watchInterval = std::chrono::seconds(1);
// Pages are sent in pieces of about this size.
constexpr size_t pieceBytes = 1 << 16;

const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Where the requests go: the connection's host and port, the resource the
// requests are posted to and the printer's URI.
struct IppTarget {
    std::string host;
    int port = 0;
    bool tls = false;
    std::string resource;
    std::string uri;
    bool cupsQueue = false;
    std::string queue;  // a CUPS queue's name
};

std::string uriHost(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

// Attribute readers.
std::vector<std::string> strings(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<std::string> out;
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    for (int i = 0; a && i < cups.ippGetCount(a); ++i) {
        const char* s = cups.ippGetString(a, i, nullptr);
        if (s) out.emplace_back(s);
    }
    return out;
}

int integer(const CupsLibrary& cups, ipp_t* ipp, const char* name, int otherwise) {
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_INTEGER);
    return a ? cups.ippGetInteger(a, 0) : otherwise;
}

// One run's connection to the printer, and the requests made on it.
class IppSession {
public:
    // A printer of its own (ipp://), its name looked up within the time-out.
    IppSession(IppTarget target, PrinterRun run)
        : cups_(loadCupsLibrary(run.name)), target_(std::move(target)), run_(std::move(run)) {
        cups_.cupsSetPasswordCB2(noPassword, nullptr);
        const int connectMs =
            run_.timeout.none()
                ? connectMsWithoutTimeout
                : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(run_.timeout.limit()).count());
        address_ = numericHost(target_.host, static_cast<uint16_t>(target_.port), run_);
        encryption_ = target_.tls ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
        http_ =
            cups_.httpConnect2(address_.c_str(), target_.port, nullptr, AF_UNSPEC, encryption_, 1, connectMs, nullptr);
        if (!http_)
            fail(err::deviceIoError, pos::printerConnect,
                 "the printer at " + shownDestination(target_.host) + " does not answer");
        cups_.httpSetTimeout(http_, waitSliceSeconds, keepWaiting, this);
        if (target_.tls) checkCertificate();
    }
    // A CUPS queue, on the run's connection to the server.
    IppSession(IppTarget target, PrinterRun run, const CupsConnection& connection)
        : cups_(*connection.cups),
          target_(std::move(target)),
          run_(std::move(run)),
          http_(connection.http),
          address_(connection.address),
          encryption_(cups_.cupsEncryption()) {
        cups_.httpSetTimeout(http_, waitSliceSeconds, keepWaiting, this);
    }
    ~IppSession() {
        // A job given up (a fault, a time-out, a stop) prints no more.
        if (job_ && !jobEnded_) cancelJob();
        if (side_) cups_.httpClose(side_);
        if (http_) cups_.httpClose(http_);
    }
    // Hands the connection on (to the raw job of a raw queue).
    http_t* release() { return std::exchange(http_, nullptr); }
    IppSession(const IppSession&) = delete;
    IppSession& operator=(const IppSession&) = delete;

    const CupsLibrary& cups() const { return cups_; }
    const PrinterRun& run() const { return run_; }
    // The pages of the job the printer last reported printed (0: none known).
    int pagesPrinted() const { return std::max(pagesPrinted_, 0); }
    // Told the pages the printer reports printed, as the count goes up.
    void watchPages(std::function<void(int)> pages) { pagesWatch_ = std::move(pages); }
    void progressed() { lastProgress_ = PrinterClock::now(); }

    [[noreturn]] void fail(int errorNumber, long position, const std::string& reason) const {
        raisePrinterFault(errorNumber, position, run_.name, reason);
    }

    ipp_t* request(ipp_op_t operation) const { return newPrinterRequest(cups_, operation, target_.uri); }

    // Sends the request and returns the answer, which the caller deletes;
    // raises the fault when the printer gives none or refuses.
    ipp_t* ask(ipp_t* request, const char* what, http_t* http = nullptr) {
        progressed();
        ipp_t* answer = cups_.cupsDoRequest(http ? http : http_, request, target_.resource.c_str());
        if (!answer || cups_.ippGetStatusCode(answer) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            if (answer) cups_.ippDelete(answer);
            failRequest(what);
        }
        return answer;
    }

    // A request refused or not answered: a time-out, the user's stop, a
    // queue the server does not have, or the cause given.
    [[noreturn]] void failRequest(const char* what) const {
        if (timedOut_) {
            fail(err::deviceTimeout, pos::printerTimeout,
                 (target_.cupsQueue ? cupsServerWords(target_.host, target_.port) : std::string("the printer")) +
                     " gave no answer for " + run_.timeout.spelled());
        }
        if (stopped_) raiseWaitStopped(run_.name);
        if (target_.cupsQueue && cups_.cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            fail(err::deviceIoError, pos::printerJob,
                 cupsServerWords(target_.host, target_.port) + " has no queue " + shownDestination(target_.queue) +
                     " (lpstat -p lists its queues)");
        }
        fail(err::deviceIoError, pos::printerJob, std::string(what) + ": " + lastWords());
    }

    std::string lastWords() const {
        const char* words = cups_.cupsLastErrorString();
        return words && *words ? std::string(words) : std::string("no answer");
    }

    // What the printer takes and its state, asked on `http` (the run's
    // connection when none is given).
    PrinterCapabilities capabilities(http_t* http = nullptr);

    // Creates the job and starts its one document, streamed; write() sends
    // its bytes. A printer that prints while it reads (a printer
    // application) is watched meanwhile on a second connection.
    void startJob(const std::string& format, const std::string& media) {
        ipp_t* create = request(IPP_OP_CREATE_JOB);
        const std::string title = cp437::toUtf8(run_.jobTitle);
        cups_.ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
        if (format != rawFormat) {
            cups_.ippAddInteger(create, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 1);
            cups_.ippAddString(create, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, media.c_str());
        }
        ipp_t* answer = ask(create, "the printer takes no job");
        job_ = integer(cups_, answer, "job-id", 0);
        cups_.ippDelete(answer);
        if (!job_) fail(err::deviceIoError, pos::printerJob, "the printer takes no job (it gave no job id)");

        ipp_t* send = request(IPP_OP_SEND_DOCUMENT);
        cups_.ippAddInteger(send, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
        cups_.ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
        cups_.ippAddBoolean(send, IPP_TAG_OPERATION, "last-document", 1);
        progressed();
        const http_status_t status = cups_.cupsSendRequest(http_, send, target_.resource.c_str(), CUPS_LENGTH_VARIABLE);
        cups_.ippDelete(send);
        if (status != HTTP_STATUS_CONTINUE) failJobWait("the printer takes no document");
        jobOpen_ = true;
    }

    void write(std::span<const uint8_t> bytes) {
        while (!bytes.empty()) {
            const size_t piece = std::min(bytes.size(), pieceBytes);
            progressed();
            if (cups_.cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()), piece) !=
                HTTP_STATUS_CONTINUE) {
                failJobWait("the connection to the printer broke (" + lastWords() + ")", pos::printerWrite);
            }
            bytes = bytes.subspan(piece);
        }
    }

    // Ends the document, then waits until the printer has finished the job;
    // `pages` pages must have been printed where the printer counts them.
    void finishJob(int pages);

private:
    // What the printer says of the job, on the connection given; nothing
    // when it does not answer.
    struct JobStatus {
        int state = IPP_JSTATE_COMPLETED;
        int printed = -1;  // job-impressions-completed, where it counts them
        std::vector<std::string> reasons;
    };
    std::optional<JobStatus> jobStatus(http_t* http) {
        if (!http) return std::nullopt;
        ipp_t* ask = request(IPP_OP_GET_JOB_ATTRIBUTES);
        cups_.ippAddInteger(ask, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
        static const char* const wanted[] = {"job-state", "job-state-reasons", "job-impressions-completed"};
        cups_.ippAddStrings(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                            static_cast<int>(std::size(wanted)), nullptr, wanted);
        ipp_t* answer = cups_.cupsDoRequest(http, ask, target_.resource.c_str());
        if (!answer || cups_.ippGetStatusCode(answer) > IPP_STATUS_OK_EVENTS_COMPLETE) {
            if (answer) cups_.ippDelete(answer);
            return std::nullopt;
        }
        JobStatus status;
        if (ipp_attribute_t* state = cups_.ippFindAttribute(answer, "job-state", IPP_TAG_ENUM))
            status.state = cups_.ippGetInteger(state, 0);
        status.printed = integer(cups_, answer, "job-impressions-completed", -1);
        status.reasons = strings(cups_, answer, "job-state-reasons");
        cups_.ippDelete(answer);
        return status;
    }

    // The second connection, for calls made while the first waits on the
    // job, or after the run's own (the printer's state for a cause, a job
    // given up); each of its calls waits at most asideWait or the time-out.
    http_t* side() {
        auto limit = PrinterClock::now() + std::chrono::duration_cast<PrinterClock::duration>(asideWait);
        if (!run_.timeout.none()) limit = std::min(limit, PrinterClock::now() + run_.timeout.limit());
        sideUntil_ = limit;
        if (side_ || sideFailed_) return side_;
        const int ms =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit - PrinterClock::now()).count());
        side_ = cups_.httpConnect2(address_.c_str(), target_.port, nullptr, AF_UNSPEC, encryption_, 1, ms, nullptr);
        sideFailed_ = side_ == nullptr;
        if (side_) cups_.httpSetTimeout(side_, waitSliceSeconds, sideWaiting, this);
        return side_;
    }

    // Why the printer cannot print, in words, where it says so and answers.
    std::optional<std::string> causeNow() {
        http_t* http = side();
        if (!http) return std::nullopt;
        try {
            return stateCause(capabilities(http));
        } catch (const ProgramError&) {
            return std::nullopt;
        }
    }

    // The job given up: the printer prints no more of it, where it still answers.
    void cancelJob() {
        jobEnded_ = true;
        http_t* http = side();
        if (!http) return;
        ipp_t* cancel = request(IPP_OP_CANCEL_JOB);
        cups_.ippAddInteger(cancel, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
        if (ipp_t* answer = cups_.cupsDoRequest(http, cancel, target_.resource.c_str())) cups_.ippDelete(answer);
    }

    // While the first connection waits on a job the printer prints as it
    // reads, its count is asked now and then: a page printed is progress.
    void watchJob() {
        if (!jobOpen_ || watching_ || PrinterClock::now() - lastWatch_ < watchInterval) return;
        watching_ = true;
        const auto status = jobStatus(side());
        watching_ = false;
        lastWatch_ = PrinterClock::now();
        if (status) notePrinted(status->printed);
    }

    void notePrinted(int printed) {
        if (printed == pagesPrinted_) return;
        pagesPrinted_ = printed;
        progressed();
        if (printed > 0 && pagesWatch_) pagesWatch_(printed);
    }

    // A wait on the job that ended without an answer: a time-out (the
    // printer printed nothing for that long), the user's stop, or the cause.
    [[noreturn]] void failJobWait(const std::string& reason, long position = pos::printerJob) {
        if (timedOut_ && job_) {
            const auto why = causeNow();
            fail(err::deviceTimeout, pos::printerTimeout,
                 "the printer printed nothing for " + run_.timeout.spelled() +
                     (why ? " (" + *why + ")" : std::string()));
        }
        if (stopped_) raiseWaitStopped(run_.name);
        fail(err::deviceIoError, position, reason);
    }

    static int sideWaiting(http_t*, void* self) {
        return PrinterClock::now() < static_cast<IppSession*>(self)->sideUntil_ ? 1 : 0;
    }

    static int keepWaiting(http_t*, void* self) {
        auto* session = static_cast<IppSession*>(self);
        session->watchJob();
        if (session->run_.timeout.expired(session->lastProgress_)) {
            session->timedOut_ = true;
            return 0;
        }
        // Once the printer has the job, Escape or Ctrl+C cancels the rest
        // of it at once; before, only a wait on a printer that takes nothing.
        const PrinterRun& run = session->run_;
        if (session->job_ ? run.stopWanted && run.stopWanted() : run.stopAsked(session->lastProgress_)) {
            session->stopped_ = true;
            return 0;
        }
        return 1;
    }

    // The library's trust rules (client.conf): a trusted issuer, or the
    // certificate pinned on first use; anything changed, expired or invalid
    // gets no job.
    void checkCertificate() {
        cups_array_t* credentials = nullptr;
        http_trust_t trust = HTTP_TRUST_UNKNOWN;
        if (cups_.httpCopyCredentials(http_, &credentials) == 0 && credentials) {
            trust = cups_.httpCredentialsGetTrust(credentials, target_.host.c_str());
        }
        if (credentials) cups_.httpFreeCredentials(credentials);
        if (trust != HTTP_TRUST_OK) {
            fail(err::deviceIoError, pos::printerConnect,
                 "the printer's TLS certificate is not trusted for " + shownDestination(target_.host) +
                     " (install it or its issuer, or use ipp://)");
        }
    }

    const CupsLibrary& cups_;
    IppTarget target_;
    PrinterRun run_;
    http_t* http_ = nullptr;
    PrinterClock::time_point lastProgress_ = PrinterClock::now();
    bool timedOut_ = false;
    bool stopped_ = false;
    std::string address_;  // the host as a number, for the second connection
    http_encryption_t encryption_ = HTTP_ENCRYPTION_IF_REQUESTED;
    http_t* side_ = nullptr;
    bool sideFailed_ = false;
    PrinterClock::time_point sideUntil_, lastWatch_;
    bool watching_ = false;
    int job_ = 0;
    bool jobEnded_ = false;  // completed, or ended by the printer or given up
    bool jobOpen_ = false;
    int pagesPrinted_ = -1;
    std::function<void(int)> pagesWatch_;
};

std::vector<labelpage::Resolution> resolutions(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<labelpage::Resolution> out;
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_RESOLUTION);
    for (int i = 0; a && i < cups.ippGetCount(a); ++i) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = cups.ippGetResolution(a, i, &y, &units);
        if (units == IPP_RES_PER_CM) {
            out.push_back({static_cast<int>(x * 2.54 + 0.5), static_cast<int>(y * 2.54 + 0.5)});
        } else {
            out.push_back({x, y});
        }
    }
    return out;
}

// A media-col collection: its size, name and margins.
std::optional<PageMedia> mediaOfCollection(const CupsLibrary& cups, ipp_t* col) {
    ipp_attribute_t* sizeAttribute = cups.ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    if (!sizeAttribute) return std::nullopt;
    ipp_t* size = cups.ippGetCollection(sizeAttribute, 0);
    // A range of sizes (custom media) names no one size.
    ipp_attribute_t* x = cups.ippFindAttribute(size, "x-dimension", IPP_TAG_INTEGER);
    ipp_attribute_t* y = cups.ippFindAttribute(size, "y-dimension", IPP_TAG_INTEGER);
    if (!x || !y) return std::nullopt;
    PageMedia m;
    m.width = cups.ippGetInteger(x, 0);
    m.height = cups.ippGetInteger(y, 0);
    const std::vector<std::string> name = strings(cups, col, "media-size-name");
    const std::vector<std::string> key = strings(cups, col, "media-key");
    m.name = !name.empty() ? name.front() : !key.empty() ? key.front() : std::string();
    m.leftMargin = integer(cups, col, "media-left-margin", 0);
    // Named or not here; a nameless one is named from the printer's list.
    m.rightMargin = integer(cups, col, "media-right-margin", 0);
    m.topMargin = integer(cups, col, "media-top-margin", 0);
    m.bottomMargin = integer(cups, col, "media-bottom-margin", 0);
    return m;
}

std::vector<PageMedia> mediaOfCollections(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<PageMedia> out;
    ipp_attribute_t* a = cups.ippFindAttribute(ipp, name, IPP_TAG_BEGIN_COLLECTION);
    for (int i = 0; a && i < cups.ippGetCount(a); ++i)
        if (auto m = mediaOfCollection(cups, cups.ippGetCollection(a, i))) out.push_back(*m);
    return out;
}

// Media named by keyword only: the size from the name, the margins the
// printer supports at least (the largest of each list, to stay printable).
std::vector<PageMedia> mediaOfNames(const CupsLibrary& cups, ipp_t* ipp, const char* name) {
    std::vector<PageMedia> out;
    int margins[4] = {0, 0, 0, 0};
    const char* marginNames[4] = {"media-left-margin-supported", "media-right-margin-supported",
                                  "media-top-margin-supported", "media-bottom-margin-supported"};
    for (int k = 0; k < 4; ++k) {
        ipp_attribute_t* a = cups.ippFindAttribute(ipp, marginNames[k], IPP_TAG_INTEGER);
        for (int i = 0; a && i < cups.ippGetCount(a); ++i) margins[k] = std::max(margins[k], cups.ippGetInteger(a, i));
    }
    for (const std::string& n : strings(cups, ipp, name)) {
        if (const auto size = labelpage::mediaSizeOfName(n)) {
            out.push_back({n, size->width, size->height, margins[0], margins[1], margins[2], margins[3]});
        }
    }
    return out;
}

PrinterCapabilities IppSession::capabilities(http_t* http) {
    static const char* const wanted[] = {"document-format-supported",
                                         "pwg-raster-document-resolution-supported",
                                         "pwg-raster-document-type-supported",
                                         "printer-resolution-default",
                                         "media-col-ready",
                                         "media-ready",
                                         "media-col-default",
                                         "media-default",
                                         "media-col-database",
                                         "media-supported",
                                         "media-left-margin-supported",
                                         "media-right-margin-supported",
                                         "media-top-margin-supported",
                                         "media-bottom-margin-supported",
                                         "printer-state",
                                         "printer-state-reasons",
                                         "printer-state-message",
                                         "printer-make-and-model",
                                         "printer-is-accepting-jobs"};
    ipp_t* ask = request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups_.ippAddStrings(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                        static_cast<int>(std::size(wanted)), nullptr, wanted);
    ipp_t* answer =
        this->ask(ask, target_.cupsQueue ? "the CUPS queue does not answer" : "the printer does not answer", http);
    PrinterCapabilities p;
    p.formats = strings(cups_, answer, "document-format-supported");
    const std::vector<std::string> model = strings(cups_, answer, "printer-make-and-model");
    p.rawQueue = target_.cupsQueue && (model.empty() || model.front() == "Local Raw Printer");
    p.rasterResolutions = resolutions(cups_, answer, "pwg-raster-document-resolution-supported");
    const auto defaults = resolutions(cups_, answer, "printer-resolution-default");
    if (!defaults.empty()) p.defaultResolution = defaults.front();
    p.rasterTypes = strings(cups_, answer, "pwg-raster-document-type-supported");
    p.mediaReady = mediaOfCollections(cups_, answer, "media-col-ready");
    if (p.mediaReady.empty()) p.mediaReady = mediaOfNames(cups_, answer, "media-ready");
    auto defaultMedia = mediaOfCollections(cups_, answer, "media-col-default");
    if (defaultMedia.empty()) defaultMedia = mediaOfNames(cups_, answer, "media-default");
    if (!defaultMedia.empty()) p.mediaDefault = defaultMedia.front();
    p.mediaKnown = mediaOfCollections(cups_, answer, "media-col-database");
    for (const PageMedia& m : mediaOfNames(cups_, answer, "media-supported")) p.mediaKnown.push_back(m);
    // A driver's ready media may come by size alone: they take the name the
    // printer gives that size.
    std::erase_if(p.mediaKnown, [](const PageMedia& m) { return m.name.empty(); });
    auto named = [&](PageMedia& m) {
        for (const PageMedia& known : p.mediaKnown) {
            if (m.name.empty() && std::abs(known.width - m.width) <= 100 && std::abs(known.height - m.height) <= 100) {
                m.name = known.name;
            }
        }
        return !m.name.empty();
    };
    std::erase_if(p.mediaReady, [&](PageMedia& m) { return !named(m); });
    if (p.mediaDefault && !named(*p.mediaDefault)) p.mediaDefault.reset();
    // A queue with a driver renders again at the device's resolution, which
    // is its default: the pages are drawn at that one.
    if (target_.cupsQueue) p.rasterResolutions.clear();
    ipp_attribute_t* state = cups_.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM);
    p.stopped = state && cups_.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    for (const std::string& r : strings(cups_, answer, "printer-state-reasons"))
        if (r != "none") p.stateReasons.push_back(r);
    const std::vector<std::string> message = strings(cups_, answer, "printer-state-message");
    if (!message.empty()) p.stateMessage = message.front();
    cups_.ippDelete(answer);
    return p;
}

void IppSession::finishJob(int pages) {
    if (!jobOpen_) return;
    progressed();
    ipp_t* answer = cups_.cupsGetResponse(http_, target_.resource.c_str());
    jobOpen_ = false;
    const bool accepted = answer && cups_.ippGetStatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (answer) cups_.ippDelete(answer);
    if (!accepted) failJobWait("the job was not accepted: " + lastWords());

    for (;;) {
        const auto status = jobStatus(http_);
        if (!status) {
            failJobWait(timedOut_ ? std::string() : "the printer lost the job: " + lastWords());
        }
        notePrinted(status->printed);
        if (status->state == IPP_JSTATE_COMPLETED) break;
        if (status->state == IPP_JSTATE_CANCELED || status->state == IPP_JSTATE_ABORTED) {
            jobEnded_ = true;
            std::string cause =
                status->state == IPP_JSTATE_CANCELED ? "the printer cancelled the job" : "the printer aborted the job";
            // The printer's own state says why, where it knows.
            if (const auto why = causeNow()) {
                cause += ": " + *why;
            } else if (!status->reasons.empty() && status->reasons.front() != "none") {
                cause += " (" + status->reasons.front() + ")";
            }
            if (status->printed >= 0)
                cause += "; " + std::to_string(status->printed) + " of " + std::to_string(pages) + " pages printed";
            fail(err::deviceIoError, pos::printerJob, cause);
        }
        // Escape or Ctrl+C cancels what the printer has not printed yet.
        if (run_.stopWanted && run_.stopWanted()) raiseWaitStopped(run_.name);
        if (run_.timeout.expired(lastProgress_)) {
            timedOut_ = true;
            failJobWait({});
        }
        std::this_thread::sleep_for(jobPollInterval);
    }
    jobEnded_ = true;
    if (pagesPrinted_ >= 0 && pagesPrinted_ < pages) {
        fail(err::deviceIoError, pos::printerJob,
             "the printer printed " + std::to_string(pagesPrinted_) + " of " + std::to_string(pages) + " pages");
    }
}

// ESC/P as it comes, in one raw job.
class IppRawPrinter : public PrinterLink {
public:
    explicit IppRawPrinter(std::unique_ptr<IppSession> session) : session_(std::move(session)) {
        session_->startJob(rawFormat, {});
    }
    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        session_->write(first);
        session_->write(second);
        written_ += first.size() + second.size();
    }
    void labelEnds(uint64_t) override {}
    void finish() override {
        session_->finishJob(0);
        delivered_ = true;
    }
    // The labels count once the printer has finished the job.
    uint64_t bytesTaken() override { return delivered_ ? written_ : 0; }

private:
    std::unique_ptr<IppSession> session_;
    uint64_t written_ = 0;
    bool delivered_ = false;
};

// The label drawn from its bytes and placed on the media; a label that
// cannot be drawn or does not fit is refused (printerMedia).
labelpage::LabelArt plannedLabel(const IppSession& session, std::span<const uint8_t> label, const PageMedia& media,
                                 labelpage::Resolution resolution, labelpage::SheetPlan& plan) {
    std::optional<labelpage::LabelArt> art;
    try {
        art = labelpage::labelArtOfStream(label, resolution);
    } catch (const escp::StreamError& e) {
        session.fail(err::deviceIoError, pos::printerMedia, std::string("the label cannot be drawn: ") + e.what());
    }
    const labelpage::PlanResult result = labelpage::planSheet(*art, media, resolution);
    if (!result.plan) session.fail(err::deviceIoError, pos::printerMedia, result.cause);
    plan = *result.plan;
    return std::move(*art);
}

// One page a label (or a sheet of them), drawn from the label's bytes.
class IppRenderedPrinter : public PrinterLink {
public:
    IppRenderedPrinter(std::unique_ptr<IppSession> session, PageMedia media, labelpage::Resolution resolution,
                       std::string format)
        : session_(std::move(session)), media_(std::move(media)), resolution_(resolution), format_(std::move(format)) {
        session_->watchPages([this](int pages) {
            if (session_->run().labelsPrinted) session_->run().labelsPrinted(labelsOnPages(pages));
        });
    }

    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        label_.insert(label_.end(), first.begin(), first.end());
        label_.insert(label_.end(), second.begin(), second.end());
    }

    void labelEnds(uint64_t end) override {
        labelEnds_.push_back(end);
        if (!art_ || label_ != drawn_) drawLabel();
        label_.clear();
        if (!started_) {
            session_->startJob(format_, media_.name);
            session_->write(labelpage::pwgSyncWord());
            started_ = true;
        }
        if (++onPage_ == plan_.labelsPerPage()) sendPage();
    }

    std::vector<std::string> checkLabels(const std::vector<PrinterLabel>& labels) override {
        labelpage::SheetPlan plan;
        for (const PrinterLabel& label : labels) plannedLabel(*session_, label.bytes, media_, resolution_, plan);
        return {};
    }

    void finish() override {
        // What follows the last label (the spacing command) prints nothing.
        label_.clear();
        if (onPage_ > 0) sendPage();
        if (started_) session_->finishJob(pages_);
        delivered_ = true;
    }

    // The labels on the pages the printer reports printed; all of them once
    // it has finished the job.
    uint64_t bytesTaken() override {
        if (delivered_) return labelEnds_.empty() ? 0 : labelEnds_.back();
        const long labels = labelsOnPages(session_->pagesPrinted());
        return labels > 0 ? labelEnds_[labels - 1] : 0;
    }

private:
    void drawLabel() {
        art_ = plannedLabel(*session_, label_, media_, resolution_, plan_);
        drawn_ = label_;
        fullPage_.clear();
    }

    void sendPage() {
        // A full page of the same label is the same bytes every time.
        const bool full = onPage_ == plan_.labelsPerPage();
        if (!full || fullPage_.empty()) {
            std::vector<uint8_t> bytes;
            labelpage::appendPwgPage(bytes, labelpage::drawPage(*art_, plan_, onPage_), {resolution_, media_.name, 0});
            if (!full) {
                session_->write(bytes);
                pageSent();
                return;
            }
            fullPage_ = std::move(bytes);
        }
        session_->write(fullPage_);
        pageSent();
    }

    // The labels on the first `pages` pages sent.
    long labelsOnPages(int pages) const {
        if (pages <= 0) return 0;
        return static_cast<size_t>(pages) <= pageLabels_.size() ? pageLabels_[pages - 1]
                                                                : static_cast<long>(labelEnds_.size());
    }

    void pageSent() {
        ++pages_;
        pageLabels_.push_back(static_cast<long>(labelEnds_.size()));
        onPage_ = 0;
    }

    std::unique_ptr<IppSession> session_;
    PageMedia media_;
    labelpage::Resolution resolution_;
    std::string format_;
    std::vector<uint8_t> label_, drawn_, fullPage_;
    std::optional<labelpage::LabelArt> art_;
    labelpage::SheetPlan plan_;
    int onPage_ = 0;
    int pages_ = 0;
    bool started_ = false;
    bool delivered_ = false;
    std::vector<uint64_t> labelEnds_;  // where each label of the run ends
    std::vector<long> pageLabels_;     // the labels on the pages up to each page
};

// What a rendered run sends: the page format, the media and the resolution.
struct RenderedChoice {
    std::string format;
    PageMedia media;
    labelpage::Resolution resolution;
};

// The pages the printer gets, or nothing when it takes ESC/P (`raw`: a raw
// CUPS queue, which holds jobs on its own while it is stopped).
std::optional<RenderedChoice> renderedChoice(const IppSession& session, const RenderRequest& render,
                                             const PrinterCapabilities& printer, bool& raw) {
    const PrinterFormat format = chosenFormat(printer, render.format);
    raw = format == PrinterFormat::escp && printer.rawQueue;
    if (raw) return std::nullopt;
    if (const auto why = stateCause(printer)) session.fail(err::deviceIoError, pos::printerState, *why);
    if (format == PrinterFormat::escp) return std::nullopt;
    const auto pageFormat = renderedFormat(printer);
    if (!pageFormat || *pageFormat != pwgRasterFormat) {
        session.fail(err::deviceIoError, pos::printerSetting,
                     "the printer takes no 1-bit PWG raster pages (TAVOMIRE_PRINTER_FORMAT=escp sends raw bytes)");
    }
    const MediaChoice media = chosenMedia(printer, render.media);
    if (!media.media) session.fail(err::deviceIoError, pos::printerMedia, media.cause);
    const auto resolution = chosenResolution(printer);
    if (!resolution) session.fail(err::deviceIoError, pos::printerSetting, "the printer names no resolution");
    return RenderedChoice{*pageFormat, *media.media, *resolution};
}

// The link for the printer, or nothing for a raw CUPS queue.
std::unique_ptr<PrinterLink> openWithCapabilities(std::unique_ptr<IppSession>& session, const RenderRequest& render,
                                                  const PrinterCapabilities& printer) {
    bool raw = false;
    const auto choice = renderedChoice(*session, render, printer, raw);
    if (raw) return nullptr;
    if (!choice) return std::make_unique<IppRawPrinter>(std::move(session));
    return std::make_unique<IppRenderedPrinter>(std::move(session), choice->media, choice->resolution, choice->format);
}

IppTarget ippTarget(const PrinterDestination& destination) {
    IppTarget target;
    target.host = destination.host;
    target.port = destination.port;
    target.tls = destination.tls;
    target.resource = destination.resource;
    target.uri = std::string(destination.tls ? "ipps://" : "ipp://") + uriHost(destination.host) + ":" +
                 std::to_string(destination.port) + destination.resource;
    return target;
}

IppTarget cupsTarget(const CupsConnection& connection, const std::string& queue) {
    IppTarget target;
    target.host = connection.server;
    target.port = connection.cups->ippPort();
    target.cupsQueue = true;
    target.queue = queue;
    target.resource = "/printers/" + queue;
    target.uri = "ipp://localhost/printers/" + queue;
    return target;
}

}  // namespace

std::unique_ptr<PrinterLink> openIppPrinter(const PrinterDestination& destination, const PrinterRun& run,
                                            const RenderRequest& render) {
    auto session = std::make_unique<IppSession>(ippTarget(destination), run);
    const PrinterCapabilities printer = session->capabilities();
    return openWithCapabilities(session, render, printer);
}

std::unique_ptr<PrinterLink> openCupsQueue(const std::string& queue, const PrinterRun& run,
                                           const RenderRequest& render) {
    if (render.format == PrinterFormat::escp) return openCupsPrinter(queue, run);
    CupsConnection connection = connectToCupsServer(run);
    auto session = std::make_unique<IppSession>(cupsTarget(connection, queue), run, connection);
    const PrinterCapabilities printer = session->capabilities();
    if (auto link = openWithCapabilities(session, render, printer)) return link;
    connection.http = session->release();
    return openCupsPrinter(connection, queue, run);
}

}  // namespace tav
