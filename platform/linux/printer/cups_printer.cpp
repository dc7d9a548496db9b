// A CUPS queue: every run is one raw job, created and streamed label by label
// over one connection to the server that CUPS clients find (CUPS_SERVER,
// client.conf). Every request and every write on it is bounded by the run's
// time-out and stoppable (the connection's time-out callback), the server's
// name is looked up within the time-out as well. The job's labels count as
// printed only when the server has answered its document with success; a
// job that fails before is cancelled where the server still answers, so that
// the next run starts it again from its first label. CUPS queues other runs
// on its own, so nothing is locked here. The client library is loaded at the
// first run (cups_library.h).
#include <netdb.h>

#include <memory>
#include <string>

#include "base/program_error.h"
#include "platform/cp437.h"
#include "platform/linux/printer/cups_printer.h"
#include "platform/linux/printer/host_lookup.h"
#include "platform/linux/printer/printer_link.h"
#include "platform/printer_destination.h"

namespace tav {

namespace {

constexpr double waitSliceSeconds = 0.1;
constexpr int connectMsWithoutTimeout = 30000;
// Cancelling a failed job, and asking for the queue's state, wait at most
// this long (or the time-out, when shorter).
constexpr auto asideWait = std::chrono::seconds(5);
constexpr const char* rawFormat = "application/vnd.cups-raw";

// The library must never ask for a password on the terminal the screen is on.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The queue's name as a URI path segment.
std::string uriSegment(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class CupsPrinter : public PrinterLink {
public:
    CupsPrinter(const CupsLibrary& cups, http_t* http, std::string queue, std::string server, PrinterRun run)
        : cups_(cups),
          http_(http),
          queue_(std::move(queue)),
          server_(std::move(server)),
          run_(std::move(run)),
          resource_("/printers/" + uriSegment(queue_)),
          uri_("ipp://localhost" + resource_) {
        cups_.httpSetTimeout(http_, waitSliceSeconds, keepWaiting, this);
    }
    ~CupsPrinter() override {
        // A run abandoned (or failed) before its job was answered leaves no
        // part of the job behind to print.
        if (job_ && !delivered_) cancelJob();
        cups_.httpClose(http_);
    }
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    // Creates the job and starts its one document.
    void startJob() {
        ipp_t* request = newRequest(IPP_OP_CREATE_JOB);
        const std::string title = cp437::toUtf8(run_.jobTitle);
        cups_.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
        ipp_t* answer = cups_.cupsDoRequest(http_, request, resource_.c_str());
        const ipp_status_t status = cups_.cupsLastError();
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE && answer) {
            job_ = cups_.ippGetInteger(cups_.ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER), 0);
        }
        if (answer) cups_.ippDelete(answer);
        if (!job_) failRequest(status, "the queue takes no job");

        request = newRequest(IPP_OP_SEND_DOCUMENT);
        cups_.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
        cups_.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, rawFormat);
        cups_.ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
        const http_status_t sending = cups_.cupsSendRequest(http_, request, resource_.c_str(), CUPS_LENGTH_VARIABLE);
        cups_.ippDelete(request);
        if (sending != HTTP_STATUS_CONTINUE) failRequest(cups_.cupsLastError(), "the queue takes no document");
        sending_ = true;
    }

    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        for (std::span<const uint8_t> piece : {first, second}) {
            if (piece.empty()) continue;
            lastProgress_ = PrinterClock::now();
            if (cups_.cupsWriteRequestData(http_, reinterpret_cast<const char*>(piece.data()), piece.size()) !=
                HTTP_STATUS_CONTINUE) {
                failWaiting(err::deviceIoError, pos::printerWrite,
                            "the connection to the CUPS server broke (" + lastWords("no answer") + ")");
            }
            written_ += piece.size();
        }
    }

    void labelEnds(uint64_t) override {}

    void finish() override {
        lastProgress_ = PrinterClock::now();
        ipp_t* answer = cups_.cupsGetResponse(http_, resource_.c_str());
        const ipp_status_t status = cups_.cupsLastError();
        if (answer) sending_ = false;
        if (answer) cups_.ippDelete(answer);
        if (!answer) {
            failWaiting(err::deviceIoError, pos::printerJob,
                        "the connection to the CUPS server broke before it answered the job");
        }
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            failWaiting(err::deviceIoError, pos::printerJob, "the job was not accepted: " + lastWords("no answer"));
        }
        delivered_ = true;
        facts_ = PrinterJobFacts{queue_, job_, queueStopped()};
    }

    uint64_t bytesTaken() override { return delivered_ ? written_ : 0; }

    std::optional<PrinterJobFacts> jobFacts() const override { return facts_; }

private:
    static int keepWaiting(http_t*, void* self) {
        auto* printer = static_cast<CupsPrinter*>(self);
        if (printer->aside_) return PrinterClock::now() < printer->asideUntil_ ? 1 : 0;
        if (printer->run_.timeout.expired(printer->lastProgress_)) {
            printer->timedOut_ = true;
            return 0;
        }
        if (printer->run_.stopAsked(printer->lastProgress_)) {
            printer->stopped_ = true;
            return 0;
        }
        return 1;
    }

    ipp_t* newRequest(ipp_op_t operation) {
        lastProgress_ = PrinterClock::now();
        return newPrinterRequest(cups_, operation, uri_);
    }

    std::string lastWords(const char* fallback) const {
        const char* words = cups_.cupsLastErrorString();
        return words && *words ? std::string(words) : std::string(fallback);
    }

    // A request the server refused or did not answer.
    [[noreturn]] void failRequest(ipp_status_t status, const char* fallback) {
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            fail(err::deviceIoError, pos::printerJob,
                 cupsServerWords(server_, cups_.ippPort()) + " has no queue " + shownDestination(queue_) +
                     " (lpstat -p lists its queues)");
        }
        failWaiting(err::deviceIoError, pos::printerJob, lastWords(fallback));
    }

    // A call that ended without an answer: a time-out, the user's stop, or the cause given.
    [[noreturn]] void failWaiting(int errorNumber, long position, const std::string& reason) {
        if (timedOut_) {
            fail(err::deviceTimeout, pos::printerTimeout,
                 cupsServerWords(server_, cups_.ippPort()) + " gave no answer for " + run_.timeout.spelled());
        }
        if (stopped_) raiseWaitStopped(run_.name);
        fail(errorNumber, position, reason);
    }

    [[noreturn]] void fail(int errorNumber, long position, const std::string& reason) {
        raisePrinterFault(errorNumber, position, run_.name, reason);
    }

    // The next calls wait no longer than asideWait or the time-out.
    void waitAside() {
        aside_ = true;
        auto limit = PrinterClock::now() + std::chrono::duration_cast<PrinterClock::duration>(asideWait);
        if (!run_.timeout.none()) limit = std::min(limit, PrinterClock::now() + run_.timeout.limit());
        asideUntil_ = limit;
    }

    void cancelJob() {
        waitAside();
        // A document still being sent holds the connection, and a broken one
        // holds nothing: a new connection carries the request (the server
        // drops a document cut short).
        if (!sending_ && cups_.cupsCancelJob2(http_, queue_.c_str(), job_, 0) == IPP_STATUS_OK) return;
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(asideUntil_ - PrinterClock::now()).count());
        if (ms > 0 && cups_.httpReconnect2(http_, ms, nullptr) == 0)
            cups_.cupsCancelJob2(http_, queue_.c_str(), job_, 0);
    }

    bool queueStopped() {
        waitAside();
        ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        cups_.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                           "printer-state");
        ipp_t* answer = cups_.cupsDoRequest(http_, request, resource_.c_str());
        if (!answer) return false;
        const bool stopped =
            cups_.ippGetInteger(cups_.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM), 0) == IPP_PSTATE_STOPPED;
        cups_.ippDelete(answer);
        return stopped;
    }

    const CupsLibrary& cups_;
    http_t* http_;
    std::string queue_, server_;
    PrinterRun run_;
    std::string resource_, uri_;
    PrinterClock::time_point lastProgress_ = PrinterClock::now();
    int job_ = 0;
    uint64_t written_ = 0;
    bool delivered_ = false;
    bool sending_ = false;  // the document's request is open on the connection
    bool timedOut_ = false, stopped_ = false;
    bool aside_ = false;  // a call after the run's own: cancelling, asking the queue's state
    PrinterClock::time_point asideUntil_;
    std::optional<PrinterJobFacts> facts_;
};

}  // namespace

CupsConnection connectToCupsServer(const PrinterRun& run) {
    const CupsLibrary& cups = loadCupsLibrary(run.name);
    cups.cupsSetPasswordCB2(noPassword, nullptr);
    const char* named = cups.cupsServer();
    CupsConnection connection;
    connection.cups = &cups;
    connection.server = named ? named : "";
    const int port = cups.ippPort();
    connection.address = numericHost(connection.server, static_cast<uint16_t>(port), run);
    const int connectMs =
        run.timeout.none()
            ? connectMsWithoutTimeout
            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(run.timeout.limit()).count());
    connection.http = cups.httpConnect2(connection.address.c_str(), port, nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                        connectMs, nullptr);
    if (!connection.http) {
        raisePrinterFault(err::deviceIoError, pos::printerConnect, run.name,
                          "the CUPS server " + shownDestination(connection.server.empty() ? "?" : connection.server) +
                              " does not answer");
    }
    return connection;
}

std::unique_ptr<PrinterLink> openCupsPrinter(const CupsConnection& connection, const std::string& queue,
                                             const PrinterRun& run) {
    auto printer = std::make_unique<CupsPrinter>(*connection.cups, connection.http, queue, connection.server, run);
    printer->startJob();
    return printer;
}

std::unique_ptr<PrinterLink> openCupsPrinter(const std::string& queue, const PrinterRun& run) {
    return openCupsPrinter(connectToCupsServer(run), queue, run);
}

}  // namespace tav
