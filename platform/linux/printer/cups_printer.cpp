// A CUPS queue's raw job: every run is one job, its labels streamed as they
// come over the run's session with the server (ipp_session.h), and then
// watched to its final state as any other job is. The job's labels count as
// printed only when the server has completed it; a job that fails before is
// cancelled where the server still answers, so that the next run starts it
// again from its first label. A queue stopped before the job keeps it until
// it is started, which tavomire-print says. CUPS queues other runs on its
// own, so nothing is locked here.
#include "platform/linux/printer/cups_printer.h"

#include <string>

namespace tav {

namespace {

constexpr const char* cupsRawFormat = "application/vnd.cups-raw";

class CupsRawJob : public PrinterLink {
public:
    explicit CupsRawJob(std::unique_ptr<IppSession> session) : session_(std::move(session)) {
        session_->startJob(cupsRawFormat, {}, true);
    }

    void write(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        session_->write(first);
        session_->write(second);
        written_ += first.size() + second.size();
    }

    void labelEnds(uint64_t) override {}

    void finish() override {
        const IppSession::JobEnd end = session_->finishJob(0);
        delivered_ = true;
        facts_ = PrinterJobFacts{session_->target().queue, end.id, end.waitsOnStoppedQueue};
    }

    uint64_t bytesTaken() override { return delivered_ ? written_ : 0; }

    std::optional<PrinterJobFacts> jobFacts() const override { return facts_; }

private:
    std::unique_ptr<IppSession> session_;
    uint64_t written_ = 0;
    bool delivered_ = false;
    std::optional<PrinterJobFacts> facts_;
};

}  // namespace

std::unique_ptr<PrinterLink> openCupsRawJob(std::unique_ptr<IppSession> session) {
    return std::make_unique<CupsRawJob>(std::move(session));
}

std::unique_ptr<PrinterLink> openCupsPrinter(const std::string& queue, const PrinterRun& run) {
    return openCupsRawJob(std::make_unique<IppSession>(queueTarget(loadCupsLibrary(run.name), queue), run));
}

}  // namespace tav
