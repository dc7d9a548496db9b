#pragma once
// The labels of one invocation of tavomire-print: its runs in order, their
// labels numbered 1 to total across all of them, printed as one printer
// session (one connection, one CUPS job, one lock) with the label program's
// bytes (subsystems/barcode/label_run.h).
//
// A label counts as delivered only when the printer has wholly taken it
// (PrinterPort::labelsTaken): after a fault, a job started at the first
// label not delivered (startAt) carries on where the failed one stopped, from
// that label's first byte, after the leading bytes of its run. A run's
// closing bytes go with its last label.
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "subsystems/barcode/code39_table.h"
#include "tools/print/label_line.h"

namespace tav::print {

// What the job asks of its caller while it prints.
class JobWatcher {
public:
    virtual ~JobWatcher() = default;
    // Another run holds the printer: waits a moment; false gives up.
    virtual bool waitWhileBusy() = 0;
    // Label `label` of `total`, of `run`, is about to be sent.
    virtual void labelStarting(long label, long total, const LabelLine& run) = 0;
    // After each label delivered: true ends the job after it (with its run's
    // closing bytes).
    virtual bool stopNow() = 0;
    // What the printer's layout of the label of the run of `code` (code
    // page 437) says of it (a size that fell to a smaller one, a text line
    // cut), before anything is sent.
    virtual void layoutNote(const std::string& code, const std::string& note) {
        (void)code;
        (void)note;
    }
};

class PrintJob {
public:
    PrintJob(const std::vector<LabelLine>& runs, bool barCodes, const Code39Table& table);

    long total() const { return total_; }
    // The symbology every label asks for (auto unless set).
    void setSymbology(LabelSymbology symbology) { symbology_ = symbology; }
    LabelSymbology symbology() const { return symbology_; }

    enum class Ending { printed, stopped, notTaken };
    // Labels startAt (1 to total) to the end. A printer fault is raised as
    // the printer's ProgramError, whose text is the cause; lastDelivered()
    // tells how far the job got.
    Ending print(PrinterPort& printer, std::string_view jobTitle, long startAt, JobWatcher& watcher);
    // The last label the printer has wholly taken; startAt - 1 when none.
    long lastDelivered() const { return lastDelivered_; }

private:
    Ending printFrom(PrinterPort& printer, std::string_view jobTitle, long startAt, JobWatcher& watcher);

    // One label of each run from label `startAt` on, its bytes as the run
    // begins with it (for checking each against a printer's media).
    std::vector<PrinterLabel> firstLabels(long startAt) const;

    const std::vector<LabelLine>& runs_;
    bool barCodes_;
    const Code39Table& table_;
    LabelSymbology symbology_ = LabelSymbology::automatic;
    long total_ = 0;
    long lastDelivered_ = 0;
    long lastSent_ = 0;
};

}  // namespace tav::print
