// A CUPS queue: every run is one raw job, its bytes streamed label by label
// to the server that CUPS clients find (CUPS_SERVER, client.conf). CUPS
// queues other runs on its own, so nothing is locked here. Should the
// connection break mid-run, what was sent is finished as its own job where
// the server still answers; the next run starts a new job. The client
// library is loaded at the first run (cups_library.h).
#include <memory>
#include <string>

#include "base/program_error.h"
#include "platform/cp437.h"
#include "platform/linux/printer/cups_library.h"
#include "platform/linux/printer/printer_link.h"
#include "platform/printer_destination.h"

namespace tav {

namespace {

constexpr double waitSliceSeconds = 0.1;
constexpr int connectMsWithoutTimeout = 30000;

// The library must never ask for a password on the terminal the screen is on.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string cupsWords(const CupsLibrary& cups, const char* fallback) {
    const char* words = cups.cupsLastErrorString();
    return words && *words ? std::string(words) : std::string(fallback);
}

class CupsPrinter : public PrinterLink {
public:
    CupsPrinter(const CupsLibrary& cups, http_t* http, std::string queue, PrinterRun run)
        : cups_(cups), http_(http), queue_(std::move(queue)), run_(std::move(run)) {
        cups_.httpSetTimeout(http_, waitSliceSeconds, keepWaiting, this);
    }
    ~CupsPrinter() override {
        // A job left open keeps what was sent: it is finished where the server still answers.
        if (documentOpen_) cups_.cupsFinishDocument(http_, queue_.c_str());
        cups_.httpClose(http_);
    }
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    // Creates the job and starts its one document.
    void startJob() {
        lastProgress_ = PrinterClock::now();
        const std::string title = cp437::toUtf8(run_.jobTitle);
        const int job = cups_.cupsCreateJob(http_, queue_.c_str(), title.c_str(), 0, nullptr);
        if (job == 0) fail(err::deviceIoError, pos::printerJob, cupsWords(cups_, "the queue takes no job"));
        if (cups_.cupsStartDocument(http_, queue_.c_str(), job, "labels", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            const std::string words = cupsWords(cups_, "the queue takes no document");
            cups_.cupsCancelJob2(http_, queue_.c_str(), job, 0);
            fail(err::deviceIoError, pos::printerJob, words);
        }
        documentOpen_ = true;
    }

    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        for (std::span<const uint8_t> piece : {first, second}) {
            if (piece.empty()) continue;
            lastProgress_ = PrinterClock::now();
            if (cups_.cupsWriteRequestData(http_, reinterpret_cast<const char*>(piece.data()), piece.size()) !=
                HTTP_STATUS_CONTINUE) {
                if (timedOut_) {
                    fail(err::deviceTimeout, pos::printerTimeout,
                         "the CUPS server took no byte for " + run_.timeout.spelled());
                }
                fail(err::deviceIoError, pos::printerWrite,
                     "the connection to the CUPS server broke (" + cupsWords(cups_, "no answer") + ")");
            }
        }
    }

    void labelWritten() override {}

    void finish() override {
        lastProgress_ = PrinterClock::now();
        documentOpen_ = false;
        const ipp_status_t status = cups_.cupsFinishDocument(http_, queue_.c_str());
        if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
            fail(timedOut_ ? err::deviceTimeout : err::deviceIoError, pos::printerJob,
                 "the job was not accepted: " + cupsWords(cups_, "no answer"));
        }
    }

private:
    static int keepWaiting(http_t*, void* self) {
        auto* printer = static_cast<CupsPrinter*>(self);
        if (!printer->run_.timeout.expired(printer->lastProgress_)) return 1;
        printer->timedOut_ = true;
        return 0;
    }

    [[noreturn]] void fail(int errorNumber, long position, const std::string& reason) {
        raisePrinterFault(errorNumber, position, run_.name, reason);
    }

    const CupsLibrary& cups_;
    http_t* http_;
    std::string queue_;
    PrinterRun run_;
    PrinterClock::time_point lastProgress_ = PrinterClock::now();
    bool documentOpen_ = false;
    bool timedOut_ = false;
};

}  // namespace

std::unique_ptr<PrinterLink> openCupsPrinter(const std::string& queue, const PrinterRun& run) {
    const CupsLibrary& cups = loadCupsLibrary(run.name);
    cups.cupsSetPasswordCB2(noPassword, nullptr);
    const char* server = cups.cupsServer();
    const int connectMs =
        run.timeout.none()
            ? connectMsWithoutTimeout
            : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(run.timeout.limit()).count());
    http_t* http =
        cups.httpConnect2(server, cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1, connectMs, nullptr);
    if (!http) {
        raisePrinterFault(err::deviceIoError, pos::printerConnect, run.name,
                          "the CUPS server " + shownDestination(server ? server : "?") + " does not answer");
    }
    auto printer = std::make_unique<CupsPrinter>(cups, http, queue, run);
    printer->startJob();
    return printer;
}

}  // namespace tav
