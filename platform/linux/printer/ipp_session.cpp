// The session's connection and its requests (ipp_session.h): the
// connection, the password callback, the time-outs, the second connection
// for calls made while the first waits, and the causes of requests that fail.
#include "platform/linux/printer/ipp_session.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "base/program_error.h"
#include "platform/linux/printer/host_lookup.h"
#include "platform/linux/printer/printer_attributes.h"

namespace tav {

namespace {

// How long the library waits without data before it calls keepWaiting or sideWaiting, so a stop or
// a passed limit is noticed within about a tenth of a second.
constexpr double waitSliceSeconds = 0.1;
constexpr int connectMsWithoutTimeout = 30000;
// Calls after the run's own (the printer's state for a cause, a job given
// up) wait at most this long, or the time-out when shorter.
constexpr auto asideWait = std::chrono::seconds(5);

// The library must never ask for a password on the terminal the screen is on.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// An IPv6 address needs brackets in a URI, or its colons would run into the port's: "::1" becomes
// "[::1]". The host must come without brackets, since they would be added again.
std::string uriHost(const std::string& host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

int connectMs(const PrinterTimeout& timeout) {
    // Rounded up, so a limit below one millisecond becomes 1 and not 0.
    return timeout.none() ? connectMsWithoutTimeout
                          : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout.limit()).count());
}

}  // namespace

// Works on bytes, not characters: a UTF-8 "é" becomes "%C3%A9". A slash becomes "%2F", so the name
// cannot split into two segments.
std::string uriSegment(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a byte above 127 held in a signed char would be negative and index outside
    // the hex table.
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then the low half: a space (0x20) gives '2' and '0', so "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

IppTarget printerTarget(const PrinterDestination& destination) {
    IppTarget target;
    target.host = destination.host;
    target.port = destination.port;
    target.tls = destination.tls;
    target.resource = destination.resource;
    target.uri = std::string(destination.tls ? "ipps://" : "ipp://") + uriHost(destination.host) + ":" +
                 std::to_string(destination.port) + destination.resource;
    return target;
}

IppTarget queueTarget(const CupsLibrary& cups, const std::string& queue) {
    IppTarget target;
    const char* server = cups.cupsServer();
    // A null name would be undefined behaviour in std::string. The empty host it turns into is
    // what serverWords shows as "?".
    target.host = server ? server : "";
    target.port = cups.ippPort();
    target.cupsQueue = true;
    target.queue = queue;
    target.resource = "/printers/" + uriSegment(queue);
    // The URI says localhost even when the server is another machine: the connection is made from
    // host and port, and the URI only names the queue in the requests.
    target.uri = "ipp://localhost" + target.resource;
    return target;
}

// Members are initialised in the order the class declares them, so run.name is read for cups_
// before run is moved into run_.
IppSession::IppSession(IppTarget target, PrinterRun run)
    : cups_(loadCupsLibrary(run.name)), target_(std::move(target)), run_(std::move(run)) {
    cups_.cupsSetPasswordCB2(noPassword, nullptr);
    // The number is kept so that side() can connect later without another lookup. The certificate
    // check still uses the name in target_.host.
    address_ = numericHost(target_.host, static_cast<uint16_t>(target_.port), run_);
    encryption_ = target_.cupsQueue ? cups_.cupsEncryption()
                  : target_.tls     ? HTTP_ENCRYPTION_ALWAYS
                                    : HTTP_ENCRYPTION_IF_REQUESTED;
    http_ = cups_.httpConnect2(address_.c_str(), target_.port, nullptr, AF_UNSPEC, encryption_, 1,
                               connectMs(run_.timeout), nullptr);
    if (!http_) {
        fail(err::deviceIoError, pos::printerConnect,
             target_.cupsQueue ? serverWords() + " does not answer"
                               : "the printer at " + shownDestination(target_.host) + " does not answer");
    }
    // The library keeps `this` for its callback, so the session must stay at one address while the
    // connection is open; copying is deleted for the class.
    cups_.httpSetTimeout(http_, waitSliceSeconds, keepWaiting, this);
    if (!target_.tls) return;
    // A session refused here is never destroyed: its connection is closed
    // before the refusal leaves.
    try {
        checkCertificate();
    } catch (...) {
        cups_.httpClose(http_);
        http_ = nullptr;
        throw;
    }
}

IppSession::~IppSession() {
    // A job given up (a fault, a time-out, a stop) prints no more.
    if (job_ && !jobEnded_) cancelJob();
    // Closed only after the cancel above, which goes out on this connection and may be the first
    // to open it.
    if (side_) cups_.httpClose(side_);
    if (http_) cups_.httpClose(http_);
}

void IppSession::fail(int errorNumber, long position, const std::string& reason) const {
    raisePrinterFault(errorNumber, position, run_.name, reason);
}

// Restarts the time-out: keepWaiting and finishJob measure it from lastProgress_.
void IppSession::progressed() { lastProgress_ = PrinterClock::now(); }

ipp_t* IppSession::request(ipp_op_t operation) const { return newPrinterRequest(cups_, operation, target_.uri); }

// Takes over the request, which exchange deletes whether or not it could be sent. A null `http`
// means the run's own connection.
ipp_t* IppSession::ask(ipp_t* request, const char* what, http_t* http) {
    progressed();
    ipp_t* answer = exchange(http ? http : http_, request);
    if (!answer || cups_.ippGetStatusCode(answer) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // Freed first because failRequest throws. It needs only lastStatus_ and lastWords_, which
        // exchange has already kept.
        if (answer) cups_.ippDelete(answer);
        failRequest(what);
    }
    return answer;
}

std::string IppSession::serverWords() const {
    if (target_.host.empty()) return "the CUPS server ?";
    return cupsServerWords(target_.host, target_.port);
}

// Looks only at the run's own answer, not at one asked aside, and returns when that answer was not
// cut short so the caller can name another cause.
void IppSession::failAnswer() const {
    const std::string who = target_.cupsQueue ? serverWords() : std::string("the printer");
    switch (mainAnswer_.fault) {
    case AnswerFault::tooLarge:
        fail(err::deviceIoError, pos::printerJob,
             who + " sent an answer larger than " + std::to_string(maxAnswerBytes >> 20) + " MiB");
    case AnswerFault::late:
        fail(err::deviceTimeout, pos::printerTimeout, who + " gave no whole answer within " + run_.timeout.spelled());
    case AnswerFault::stopped: raiseWaitStopped(run_.name);
    case AnswerFault::none: break;
    }
}

// The order matters: a wait that was cut short also leaves no answer, so the time-out and the stop
// are tested before the general message, which would otherwise report just "no answer".
void IppSession::failRequest(const char* what) const {
    failAnswer();
    if (timedOut_) {
        fail(err::deviceTimeout, pos::printerTimeout,
             (target_.cupsQueue ? serverWords() : std::string("the printer")) + " gave no answer for " +
                 run_.timeout.spelled());
    }
    if (stopped_) raiseWaitStopped(run_.name);
    if (target_.cupsQueue && lastStatus_ == IPP_STATUS_ERROR_NOT_FOUND) {
        fail(err::deviceIoError, pos::printerJob,
             serverWords() + " has no queue " + shownDestination(target_.queue) + " (lpstat -p lists its queues)");
    }
    fail(err::deviceIoError, pos::printerJob, std::string(what) + ": " + lastWords());
}

std::string IppSession::lastWords() const { return lastWords_.empty() ? std::string("no answer") : lastWords_; }

PrinterCapabilities IppSession::capabilities() { return capabilitiesOn(nullptr); }

PrinterCapabilities IppSession::capabilitiesOn(http_t* http) {
    ipp_t* question = request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    addRequestedPrinterAttributes(cups_, question);
    ipp_t* answer =
        ask(question, target_.cupsQueue ? "the CUPS queue does not answer" : "the printer does not answer", http);
    PrinterCapabilities printer = capabilitiesOfAnswer(cups_, answer, target_.cupsQueue);
    cups_.ippDelete(answer);
    return printer;
}

http_t* IppSession::side() {
    // Renewed at every call, even when the connection is already open, so each question asked
    // aside has its own allowance: 2 seconds with a 2 second time-out, 5 with one of 30. A new
    // connection uses up part of the same allowance.
    auto limit = PrinterClock::now() + std::chrono::duration_cast<PrinterClock::duration>(asideWait);
    if (!run_.timeout.none()) limit = std::min(limit, PrinterClock::now() + run_.timeout.limit());
    sideUntil_ = limit;
    // A connection that failed or was spent is not tried again, so a dead printer costs this wait
    // once.
    if (side_ || sideFailed_) return side_;
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(limit - PrinterClock::now()).count());
    side_ = cups_.httpConnect2(address_.c_str(), target_.port, nullptr, AF_UNSPEC, encryption_, 1, ms, nullptr);
    sideFailed_ = side_ == nullptr;
    if (side_) cups_.httpSetTimeout(side_, waitSliceSeconds, sideWaiting, this);
    return side_;
}

// Called while another fault is being reported, so a failure here only leaves the cause out and
// does not replace that fault.
std::optional<std::string> IppSession::causeNow() {
    http_t* http = side();
    if (!http) return std::nullopt;
    try {
        return stateCause(capabilitiesOn(http));
    } catch (const ProgramError&) {
        return std::nullopt;
    }
}

// Ignores the run's time-out and the user's stop on purpose: the cancel and the question for a
// cause are sent after one of them has already ended the run's own wait.
int IppSession::sideWaiting(http_t*, void* self) {
    auto* session = static_cast<IppSession*>(self);
    if (session->answerEnds(session->sideAnswer_)) return 0;
    return PrinterClock::now() < session->sideUntil_ ? 1 : 0;
}

// The library's callback for a wait without data: 1 goes on waiting, 0 gives up. The library
// reports just a failure, so timedOut_ and stopped_ keep the reason for failRequest and
// failJobWait.
int IppSession::keepWaiting(http_t*, void* self) {
    auto* session = static_cast<IppSession*>(self);
    if (session->answerEnds(session->mainAnswer_)) return 0;
    // Before the time-out test, because a changed page count moves lastProgress_: a slow job that
    // is still printing must not be timed out.
    session->watchJob();
    if (session->run_.timeout.expired(session->lastProgress_)) {
        session->timedOut_ = true;
        return 0;
    }
    // Once the printer has a rendered job, Escape or Ctrl+C cancels the rest
    // of it at once; before, and while labels are streamed, only a wait on a
    // printer that takes nothing.
    const PrinterRun& run = session->run_;
    const bool atOnce = session->job_ && !(session->labelStream_ && session->jobOpen_);
    // When not at once, stopAsked also gets the last progress, so a label stream is not cut while
    // the printer keeps taking bytes.
    if (atOnce ? run.stopWanted && run.stopWanted() : run.stopAsked(session->lastProgress_)) {
        session->stopped_ = true;
        return 0;
    }
    return 1;
}

// The printer's certificate is pinned on first use in the credential store
// of the user running the program (~/.cups/ssl, HOST.crt): the first use
// takes it where the library's trust rules do (a trusted issuer, or trust on
// first use as client.conf allows) and keeps it; from then on only the same
// certificate gets a job.
void IppSession::checkCertificate() {
    cups_array_t* credentials = nullptr;
    if (cups_.httpCopyCredentials(http_, &credentials) != 0 || !credentials) {
        if (credentials) cups_.httpFreeCredentials(credentials);
        fail(err::deviceIoError, pos::printerConnect, "the printer sent no TLS certificate (use ipp://)");
    }
    const std::string store = credentialStore();
    const std::string host = target_.host;
    cups_array_t* pinned = nullptr;
    // Without a store nothing can be known, and the first-use branch below then refuses, since the
    // certificate could not be kept.
    const bool known = !store.empty() && cups_.httpLoadCredentials(store.c_str(), &pinned, host.c_str()) == 0 && pinned;
    // Collected here and raised at the end, so that both credential lists are freed before fail
    // throws.
    std::string refusal;
    // A pinned certificate that differs is refused without asking for trust, so even one from a
    // trusted issuer does not replace it silently.
    if (known && !cups_.httpCompareCredentials(credentials, pinned)) {
        refusal = "the printer's TLS certificate has changed since it was first used: it was " +
                  credentialWords(pinned) + ", it is now " + credentialWords(credentials) +
                  "; if the printer was given a new certificate, check it at the printer and remove " + store + "/" +
                  host + ".crt to accept it";
    } else if (!known) {
        const http_trust_t trust = cups_.httpCredentialsGetTrust(credentials, host.c_str());
        if (trust == HTTP_TRUST_OK || trust == HTTP_TRUST_RENEWED) {
            // Failing to keep it is a refusal too: the next run would have nothing to compare
            // with.
            if (store.empty() || cups_.httpSaveCredentials(store.c_str(), credentials, host.c_str()) != 0) {
                refusal = "the printer's TLS certificate cannot be kept in " +
                          (store.empty() ? std::string("~/.cups/ssl") : store) + " (" + systemWords(errno) + ")";
            }
        } else {
            refusal = std::string("the printer's TLS certificate is not trusted for ") + shownDestination(host) + " (" +
                      (trust == HTTP_TRUST_EXPIRED ? "it has expired"
                       : trust == HTTP_TRUST_CHANGED
                           ? "it is not the one kept for it"
                           : "it is not from a trusted issuer, and client.conf does not trust it on first use") +
                      "; install it or its issuer, or use ipp://)";
        }
    }
    if (pinned) cups_.httpFreeCredentials(pinned);
    cups_.httpFreeCredentials(credentials);
    if (!refusal.empty()) fail(err::deviceIoError, pos::printerConnect, refusal);
}

std::string IppSession::credentialWords(cups_array_t* credentials) const {
    char words[1024] = "";
    cups_.httpCredentialsString(credentials, words, sizeof words);
    return words[0] ? std::string("\"") + words + "\"" : std::string("unnamed");
}

std::string IppSession::credentialStore() {
    const char* home = std::getenv("HOME");
    std::string folder;
    if (home && *home) {
        folder = home;
    } else if (const passwd* user = getpwuid(getuid())) {
        folder = user->pw_dir ? user->pw_dir : "";
    }
    if (folder.empty()) return {};
    // mkdir makes one level at a time, so the path grows in two steps: "/home/u/.cups", then
    // "/home/u/.cups/ssl". A folder that already exists keeps its own permissions; 0700 applies to
    // new ones.
    for (const char* part : {"/.cups", "/ssl"}) {
        folder += part;
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    }
    return folder;
}

}  // namespace tav
