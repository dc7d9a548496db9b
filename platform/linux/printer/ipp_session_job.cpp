// The session's job (ipp_session.h): Create-Job and Send-Document, the
// document streamed, the job watched to its final state, and the job given
// up cancelled.
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/program_error.h"
#include "platform/cp437.h"
#include "platform/linux/printer/ipp_session.h"
#include "platform/linux/printer/printer_attributes.h"

namespace tav {

namespace {

constexpr auto jobPollInterval = std::chrono::milliseconds(200);
// How often a job the printer prints as it reads is asked for its count.
constexpr auto watchInterval = std::chrono::seconds(1);
// Documents are sent in pieces of about this size.
constexpr size_t pieceBytes = 1 << 16;

bool succeeded(const CupsLibrary& cups, ipp_t* answer) {
    return answer && cups.ippGetStatusCode(answer) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

}  // namespace

void IppSession::startJob(const std::string& format, const std::string& media, bool labelStream) {
    labelStream_ = labelStream;
    ipp_t* create = request(IPP_OP_CREATE_JOB);
    const std::string title = cp437::toUtf8(run_.jobTitle);
    cups_.ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    if (!media.empty()) {
        cups_.ippAddInteger(create, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 1);
        cups_.ippAddString(create, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, media.c_str());
    }
    ipp_t* answer = ask(create, "the printer takes no job");
    job_ = attributeInteger(cups_, answer, "job-id", 0);
    cups_.ippDelete(answer);
    if (!job_) fail(err::deviceIoError, pos::printerJob, "the printer takes no job (it gave no job id)");

    ipp_t* send = request(IPP_OP_SEND_DOCUMENT);
    cups_.ippAddInteger(send, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
    cups_.ippAddString(send, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format.c_str());
    cups_.ippAddBoolean(send, IPP_TAG_OPERATION, "last-document", 1);
    progressed();
    const http_status_t status = cups_.cupsSendRequest(http_, send, target_.resource.c_str(), CUPS_LENGTH_VARIABLE);
    cups_.ippDelete(send);
    if (status != HTTP_STATUS_CONTINUE) failJobWait("the printer takes no document: " + lastWords());
    jobOpen_ = true;
}

void IppSession::write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), pieceBytes);
        progressed();
        if (cups_.cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()), piece) !=
            HTTP_STATUS_CONTINUE) {
            failJobWait(
                "the connection to " + (target_.cupsQueue ? serverWords() : std::string("the printer")) + " broke",
                pos::printerWrite);
        }
        bytes = bytes.subspan(piece);
    }
}

std::optional<IppSession::JobStatus> IppSession::jobStatus(http_t* http) {
    if (!http) return std::nullopt;
    ipp_t* question = request(IPP_OP_GET_JOB_ATTRIBUTES);
    cups_.ippAddInteger(question, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                         "job-printer-state-message", "job-impressions-completed"};
    cups_.ippAddStrings(question, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                        static_cast<int>(std::size(wanted)), nullptr, wanted);
    ipp_t* answer = exchange(http, question);
    if (!succeeded(cups_, answer)) {
        if (answer) cups_.ippDelete(answer);
        return std::nullopt;
    }
    JobStatus status;
    if (ipp_attribute_t* state = cups_.ippFindAttribute(answer, "job-state", IPP_TAG_ENUM))
        status.state = cups_.ippGetInteger(state, 0);
    status.printed = attributeInteger(cups_, answer, "job-impressions-completed", -1);
    status.reasons = attributeStrings(cups_, answer, "job-state-reasons");
    std::erase(status.reasons, std::string("none"));
    // The job's own words, else those of its printer (a CUPS backend's or
    // filter's ERROR line) while it had the job.
    for (const char* name : {"job-state-message", "job-printer-state-message"}) {
        const std::vector<std::string> message = attributeStrings(cups_, answer, name);
        if (status.message.empty() && !message.empty()) status.message = message.front();
    }
    cups_.ippDelete(answer);
    return status;
}

void IppSession::cancelJob() {
    jobEnded_ = true;
    http_t* http = side();
    if (!http) return;
    ipp_t* cancel = request(IPP_OP_CANCEL_JOB);
    cups_.ippAddInteger(cancel, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_);
    if (ipp_t* answer = exchange(http, cancel)) cups_.ippDelete(answer);
}

// While the first connection waits on a job the printer prints as it reads,
// its count is asked now and then: a page printed is progress.
void IppSession::watchJob() {
    if (!jobOpen_ || labelStream_ || watching_ || PrinterClock::now() - lastWatch_ < watchInterval) return;
    watching_ = true;
    const auto status = jobStatus(side());
    watching_ = false;
    lastWatch_ = PrinterClock::now();
    if (status) notePrinted(status->printed);
}

void IppSession::notePrinted(int printed) {
    if (printed == pagesPrinted_) return;
    pagesPrinted_ = printed;
    progressed();
    if (printed > 0 && pagesWatch_) pagesWatch_(printed);
}

void IppSession::failJobWait(const std::string& reason, long position) {
    if (!timedOut_) failAnswer();
    if (timedOut_ && job_) {
        const auto why = causeNow();
        fail(err::deviceTimeout, pos::printerTimeout,
             "the printer printed nothing for " + run_.timeout.spelled() + (why ? " (" + *why + ")" : std::string()));
    }
    if (timedOut_) failRequest("");
    if (stopped_) raiseWaitStopped(run_.name);
    fail(err::deviceIoError, position, reason);
}

bool IppSession::queueStoppedNow() {
    http_t* http = side();
    if (!http) return false;
    ipp_t* question = request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups_.ippAddString(question, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state");
    ipp_t* answer = exchange(http, question);
    if (!answer) return false;
    const bool stopped =
        cups_.ippGetInteger(cups_.ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM), 0) == IPP_PSTATE_STOPPED;
    cups_.ippDelete(answer);
    return stopped;
}

void IppSession::failEndedJob(const JobStatus& status, int pages) {
    std::string cause = status.state == IPP_JSTATE_CANCELED  ? "the printer cancelled the job"
                        : status.state == IPP_JSTATE_ABORTED ? "the printer aborted the job"
                        : status.state == IPP_JSTATE_HELD    ? "the printer holds the job"
                        : status.state == IPP_JSTATE_STOPPED ? "the printer stopped the job"
                                                             : "the queue stopped with the job";
    // The printer's own words first, then its state, then the job's reasons.
    std::string why = status.message;
    if (const auto state = causeNow()) why += (why.empty() ? "" : "; ") + *state;
    if (!status.reasons.empty()) why += (why.empty() ? "" : " ") + ("(" + status.reasons.front() + ")");
    if (!why.empty()) cause += ": " + why;
    if (status.printed >= 0 && pages > 0)
        cause += "; " + std::to_string(status.printed) + " of " + std::to_string(pages) + " pages printed";
    fail(err::deviceIoError, pos::printerJob, cause);
}

IppSession::JobEnd IppSession::finishJob(int pages) {
    JobEnd end{job_, false};
    if (!jobOpen_) return end;
    progressed();
    ipp_t* answer = readAnswer(http_, true);
    jobOpen_ = false;
    const bool accepted = succeeded(cups_, answer);
    if (answer) cups_.ippDelete(answer);
    if (!answer && target_.cupsQueue) {
        failJobWait("the connection to " + serverWords() + " broke before it answered the job");
    }
    if (!accepted) failJobWait("the printer refused the document: " + lastWords());

    // A CUPS queue stopped before the job keeps it until it is started.
    const bool stoppedBefore = target_.cupsQueue && queueStoppedNow();
    int lastState = 0;
    for (;;) {
        const auto status = jobStatus(http_);
        if (!status) failJobWait(timedOut_ ? std::string() : "the printer lost the job: " + lastWords());
        if (status->state != lastState) progressed();
        lastState = status->state;
        notePrinted(status->printed);
        if (status->state == IPP_JSTATE_COMPLETED) break;
        if (status->state == IPP_JSTATE_CANCELED || status->state == IPP_JSTATE_ABORTED) {
            jobEnded_ = true;
            failEndedJob(*status, pages);
        }
        // A job held or stopped waits for someone at the printer: the run
        // says why at once (a backend's or filter's ERROR line) and gives it up.
        if (status->state == IPP_JSTATE_HELD || status->state == IPP_JSTATE_STOPPED) failEndedJob(*status, pages);
        if (status->state == IPP_JSTATE_PENDING && target_.cupsQueue && queueStoppedNow()) {
            if (stoppedBefore) {
                jobEnded_ = true;
                end.waitsOnStoppedQueue = true;
                return end;
            }
            failEndedJob(*status, pages);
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
    // A printer that keeps no count (it stays at 0) has printed a job it
    // completed; one that counts is believed as it counts.
    if (pagesPrinted_ > 0 && pagesPrinted_ < pages) {
        fail(err::deviceIoError, pos::printerJob,
             "the printer printed " + std::to_string(pagesPrinted_) + " of " + std::to_string(pages) + " pages");
    }
    return end;
}

}  // namespace tav
