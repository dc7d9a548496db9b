// The session's answers (ipp_session.h), read through a reader of its own
// rather than the client library's, which takes an answer of any size for
// as long as it keeps coming: every answer is at most maxAnswerBytes, arrives
// whole within the time-out from its request, and the user's stop ends it
// at once. Checked while it arrives, so a printer that answers without end
// holds the run no longer than the time-out, nor its memory beyond the cap.
#include <algorithm>
#include <chrono>

#include "platform/linux/printer/ipp_session.h"

namespace tav {

namespace {}  // namespace

// What one answer's reader knows.
struct IppSession::AnswerReader {
    IppSession* session = nullptr;
    http_t* http = nullptr;
    Answer* answer = nullptr;
    size_t taken = 0;
};

ssize_t IppSession::readAnswerPiece(void* context, ipp_uchar_t* buffer, size_t bytes) {
    auto* reader = static_cast<AnswerReader*>(context);
    IppSession& session = *reader->session;
    size_t filled = 0;
    while (filled < bytes) {
        if (reader->taken + (bytes - filled) > maxAnswerBytes) {
            reader->answer->fault = AnswerFault::tooLarge;
            return -1;
        }
        if (session.answerEnds(*reader->answer) || session.givenUp(*reader->answer)) return -1;
        const ssize_t got =
            session.cups_.httpRead2(reader->http, reinterpret_cast<char*>(buffer + filled), bytes - filled);
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
        reader->taken += static_cast<size_t>(got);
        // Bytes of the run's own answer are progress; those of a question
        // asked aside (a job's count) are not.
        if (reader->answer == &session.mainAnswer_) session.progressed();
    }
    return static_cast<ssize_t>(filled);
}

bool IppSession::givenUp(const Answer& answer) const {
    // The run's own waits end where its time-out or the user's stop ended them.
    return &answer == &mainAnswer_ && (timedOut_ || stopped_);
}

bool IppSession::answerEnds(Answer& answer) {
    if (!answer.active) return false;
    if (PrinterClock::now() >= answer.until) {
        answer.fault = AnswerFault::late;
        return true;
    }
    // The user's stop ends the run's own answers, not those asked aside.
    if (&answer == &mainAnswer_ && run_.stopWanted && run_.stopWanted()) {
        answer.fault = AnswerFault::stopped;
        stopped_ = true;
        return true;
    }
    return false;
}

ipp_t* IppSession::readAnswer(http_t* http, bool endDocument) {
    Answer& state = http == side_ ? sideAnswer_ : mainAnswer_;
    state.active = true;
    state.fault = AnswerFault::none;
    if (&state == &sideAnswer_) {
        state.until = sideUntil_;
    } else if (run_.timeout.none() || endDocument) {
        // A printer that prints as it reads answers its document when it has
        // printed it: until then the time-out counts from its last progress
        // (keepWaiting), and its answer's own time begins with the answer.
        state.until = PrinterClock::time_point::max();
    } else {
        state.until = PrinterClock::now() + std::chrono::duration_cast<PrinterClock::duration>(run_.timeout.limit());
    }
    ipp_t* answer = readAnswerOn(http, state, endDocument);
    state.active = false;
    // What is left of an answer cut short is never read: the connection is spent.
    if (!answer) spent(http);
    return answer;
}

ipp_t* IppSession::readAnswerOn(http_t* http, Answer& state, bool endDocument) {
    // A document streamed ends with its last chunk.
    if (endDocument) cups_.httpWrite2(http, "", 0);
    http_status_t status = HTTP_STATUS_CONTINUE;
    do {
        status = cups_.httpUpdate(http);
    } while (status == HTTP_STATUS_CONTINUE && !answerEnds(state) && !givenUp(state));

    ipp_t* answer = nullptr;
    if (status == HTTP_STATUS_OK && state.fault == AnswerFault::none) {
        if (endDocument && !run_.timeout.none())
            state.until =
                PrinterClock::now() + std::chrono::duration_cast<PrinterClock::duration>(run_.timeout.limit());
        answer = cups_.ippNew();
        AnswerReader reader{this, http, &state, 0};
        ipp_state_t read = IPP_STATE_IDLE;
        do {
            read = cups_.ippReadIO(&reader, readAnswerPiece, 1, nullptr, answer);
        } while (read != IPP_STATE_DATA && read != IPP_STATE_ERROR);
        if (read == IPP_STATE_ERROR) {
            cups_.ippDelete(answer);
            answer = nullptr;
        }
    }
    lastStatus_ = answer ? cups_.ippGetStatusCode(answer) : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    lastWords_.clear();
    if (answer) {
        if (ipp_attribute_t* message = cups_.ippFindAttribute(answer, "status-message", IPP_TAG_TEXT)) {
            if (const char* words = cups_.ippGetString(message, 0, nullptr)) lastWords_ = words;
        }
        if (lastWords_.empty() && lastStatus_ > IPP_STATUS_OK_EVENTS_COMPLETE)
            lastWords_ = cups_.ippErrorString(lastStatus_);
    } else if (status != HTTP_STATUS_OK && status != HTTP_STATUS_ERROR && status != HTTP_STATUS_CONTINUE) {
        lastWords_ = std::string("HTTP ") + std::to_string(static_cast<int>(status)) + " " + cups_.httpStatus(status);
    }
    return answer;
}

ipp_t* IppSession::exchange(http_t* http, ipp_t* request) {
    if (!http || (http == http_ && httpSpent_)) {
        cups_.ippDelete(request);
        return nullptr;
    }
    const http_status_t sent = cups_.cupsSendRequest(http, request, target_.resource.c_str(), cups_.ippLength(request));
    cups_.ippDelete(request);
    if (sent != HTTP_STATUS_CONTINUE && sent != HTTP_STATUS_OK) {
        lastStatus_ = cups_.cupsLastError();
        const char* words = cups_.cupsLastErrorString();
        lastWords_ = lastStatus_ > IPP_STATUS_OK_EVENTS_COMPLETE && words ? words : "";
        spent(http);
        return nullptr;
    }
    return readAnswer(http, false);
}

void IppSession::spent(http_t* http) {
    if (http == side_ && side_) {
        cups_.httpClose(side_);
        side_ = nullptr;
        sideFailed_ = true;
    } else if (http == http_) {
        httpSpent_ = true;
    }
}

}  // namespace tav
