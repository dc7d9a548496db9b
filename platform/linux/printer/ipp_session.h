#pragma once
// One run's IPP conversation with a printer: an IPP printer of its own
// (ipp://, ipps://) or a queue of the CUPS server that CUPS clients find
// (CUPS_SERVER, client.conf). Written once for every job that goes over IPP:
// the raw job of a CUPS queue (cups_printer.cpp) and the raw or rendered
// jobs of ipp_printer.cpp.
//
// The connection is made to the host's address, looked up within the run's
// time-out (host_lookup.h); the client library never asks for a password on
// the terminal the screen is on; every request and every write waits at
// most the time-out from the last progress and gives up when the user stops
// the run. A job is created, its one document streamed, and then watched to
// its final state: completed, cancelled, aborted, or held with the server's
// reason. A job given up (a fault, a time-out, a stop) is cancelled where
// the printer still answers.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/printer/cups_library.h"
#include "platform/linux/printer/printer_capabilities.h"
#include "platform/linux/printer/printer_link.h"
#include "platform/printer_destination.h"

namespace tav {

// Where the requests go: the connection's host and port, the resource the
// requests are posted to and the printer's URI.
struct IppTarget {
    std::string host;  // a CUPS server as the client library names it, or a printer's host
    int port = 0;
    bool tls = false;
    std::string resource;
    std::string uri;
    bool cupsQueue = false;
    std::string queue;  // a CUPS queue's name
};

// An IPP printer of its own.
IppTarget printerTarget(const PrinterDestination& destination);
// A queue of the CUPS server CUPS clients find.
IppTarget queueTarget(const CupsLibrary& cups, const std::string& queue);

// A name as one path segment of a URI ("lab%41el" is "lab%2541el").
std::string uriSegment(const std::string& name);

class IppSession {
public:
    // No answer of a printer or a CUPS server is larger (its attributes fit
    // well within it).
    static constexpr size_t maxAnswerBytes = size_t{1} << 20;

    // Connects to the target's host; one that does not answer is a fault (57).
    IppSession(IppTarget target, PrinterRun run);
    ~IppSession();
    IppSession(const IppSession&) = delete;
    IppSession& operator=(const IppSession&) = delete;

    const CupsLibrary& cups() const { return cups_; }
    const PrinterRun& run() const { return run_; }
    const IppTarget& target() const { return target_; }

    [[noreturn]] void fail(int errorNumber, long position, const std::string& reason) const;

    // What the printer takes and its state. A queue that does not exist is
    // a fault that says so.
    PrinterCapabilities capabilities();

    // Creates the job and starts its one document, streamed; write() sends
    // its bytes. `media` empty: none asked for (a raw job). A raw job of a
    // CUPS queue (`labelStream`) is the labels as they come: a stop given
    // while it is sent waits for a stall, as on any other link that takes
    // bytes; a rendered job is cancelled at once.
    void startJob(const std::string& format, const std::string& media, bool labelStream = false);
    void write(std::span<const uint8_t> bytes);

    // How the job ended, once finishJob has returned.
    struct JobEnd {
        int id = 0;
        bool waitsOnStoppedQueue = false;  // a CUPS queue stopped before the job: it prints when started
    };
    // Ends the document and waits until the printer has finished the job,
    // `pages` pages of it where the printer counts them. A job the printer
    // cancels, aborts or holds is a fault with the printer's reason; one that
    // completes without a count (a printer that keeps none) has printed.
    JobEnd finishJob(int pages);

    // The pages of the job the printer last reported printed (0: none known).
    int pagesPrinted() const { return pagesPrinted_ > 0 ? pagesPrinted_ : 0; }
    // Told the pages the printer reports printed, as the count goes up.
    void watchPages(std::function<void(int)> pages) { pagesWatch_ = std::move(pages); }

private:
    struct JobStatus {
        int state = 0;
        int printed = -1;  // job-impressions-completed, where it counts them
        std::vector<std::string> reasons;
        std::string message;  // job-state-message
    };

    // How an answer ended short (ipp_session_answer.cpp).
    enum class AnswerFault { none, tooLarge, late, stopped };
    struct Answer {
        bool active = false;
        PrinterClock::time_point until;
        AnswerFault fault = AnswerFault::none;
    };
    struct AnswerReader;
    // The request sent (and deleted) on `http` and its answer read, or
    // nothing, the cause kept (lastStatus_, lastWords_, the answer's fault).
    ipp_t* exchange(http_t* http, ipp_t* request);
    // The answer to what was sent on `http`; `endDocument`: a document
    // streamed ends first.
    ipp_t* readAnswer(http_t* http, bool endDocument);
    ipp_t* readAnswerOn(http_t* http, Answer& state, bool endDocument);
    bool answerEnds(Answer& answer);
    bool givenUp(const Answer& answer) const;
    void spent(http_t* http);
    static ssize_t readAnswerPiece(void* context, ipp_uchar_t* buffer, size_t bytes);

    ipp_t* request(ipp_op_t operation) const;
    // Sends the request and returns the answer, which the caller deletes;
    // raises the fault when the printer gives none or refuses.
    ipp_t* ask(ipp_t* request, const char* what, http_t* http = nullptr);
    [[noreturn]] void failRequest(const char* what) const;
    // Raises the fault of an answer cut short (too large, too late, stopped), if it was.
    void failAnswer() const;
    [[noreturn]] void failJobWait(const std::string& reason, long position = pos::printerJob);
    std::string lastWords() const;
    std::string serverWords() const;
    void progressed();

    PrinterCapabilities capabilitiesOn(http_t* http);
    std::optional<JobStatus> jobStatus(http_t* http);
    http_t* side();
    std::optional<std::string> causeNow();
    void cancelJob();
    void watchJob();
    void notePrinted(int printed);
    [[noreturn]] void failEndedJob(const JobStatus& status, int pages);
    bool queueStoppedNow();
    void checkCertificate();
    std::string credentialWords(cups_array_t* credentials) const;
    // The user's credential store, made where it is missing; empty where it cannot be.
    static std::string credentialStore();

    static int keepWaiting(http_t* http, void* self);
    static int sideWaiting(http_t* http, void* self);

    const CupsLibrary& cups_;
    IppTarget target_;
    PrinterRun run_;
    http_t* http_ = nullptr;
    std::string address_;  // the host as a number, for the second connection
    http_encryption_t encryption_ = HTTP_ENCRYPTION_IF_REQUESTED;
    PrinterClock::time_point lastProgress_ = PrinterClock::now();
    bool timedOut_ = false;
    bool stopped_ = false;
    http_t* side_ = nullptr;
    bool sideFailed_ = false;
    PrinterClock::time_point sideUntil_, lastWatch_;
    bool watching_ = false;
    int job_ = 0;
    bool labelStream_ = false;
    bool jobEnded_ = false;  // completed, or ended by the printer or given up
    bool jobOpen_ = false;   // the document's request is open on the connection
    int pagesPrinted_ = -1;
    std::function<void(int)> pagesWatch_;
    Answer mainAnswer_, sideAnswer_;
    bool httpSpent_ = false;  // an answer cut short: nothing more is read on the run's connection
    ipp_status_t lastStatus_ = IPP_STATUS_OK;
    std::string lastWords_;  // the last answer's status-message, or why there was none
};

}  // namespace tav
