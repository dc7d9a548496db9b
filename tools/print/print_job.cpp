/*
 * Prints checked runs as one printer session: wait for the printer, try one label of each run on
 * its media, then send the labels in order. Label numbers run on across the runs, so each loop
 * carries the run's first and last number and skips runs that end before startAt. When the printer
 * faults, the count of labels sent gives way to the printer's own count of labels taken.
 */
#include "tools/print/print_job.h"

#include <algorithm>
#include <stdexcept>

#include "base/program_error.h"
#include "subsystems/barcode/label_run.h"
#include "subsystems/nine_pin_symbols/symbol_run.h"

namespace tav::print {

// Runs and table are kept by reference, so both must outlive the job.
PrintJob::PrintJob(const std::vector<LabelLine>& runs, bool barCodes, const Code39Table& table)
    : runs_(runs), barCodes_(barCodes), table_(table) {
    for (const LabelLine& run : runs_) total_ += run.count;
}

std::vector<PrinterLabel> PrintJob::firstLabels(long startAt) const {
    std::vector<PrinterLabel> labels;
    long first = 1;
    for (const LabelLine& line : runs_) {
        const long last = first + line.count - 1;
        first = last + 1;
        if (last < startAt) continue;
        const LabelRun run =
            ninepin::planSymbologyRun(line.code, line.text, line.count, line.size, !barCodes_, symbology_, table_).run;
        labels.push_back(printerLabel(run, labelRunBytes(run), symbology_, true, false));
    }
    return labels;
}

PrintJob::Ending PrintJob::print(PrinterPort& printer, std::string_view jobTitle, long startAt, JobWatcher& watcher) {
    // Set first, so that giving up on a busy printer reports nothing new. After a fault, startAt 4
    // with 2 labels taken gives 5, and a new job resumes at 6.
    lastDelivered_ = startAt - 1;
    try {
        return printFrom(printer, jobTitle, startAt, watcher);
    } catch (const ProgramError&) {
        // Only what the printer has wholly taken counts.
        lastDelivered_ = startAt - 1 + printer.labelsTaken();
        throw;
    }
}

PrintJob::Ending PrintJob::printFrom(PrinterPort& printer, std::string_view jobTitle, long startAt,
                                     JobWatcher& watcher) {
    lastSent_ = startAt - 1;
    while (printer.beginRun(jobTitle) == PrinterPort::Taking::busy)
        if (!watcher.waitWhileBusy()) return Ending::notTaken;
    // Every label must fit the printer's media before the first byte is sent.
    for (const PrinterLabel& label : firstLabels(startAt))
        for (const std::string& note : printer.checkLabelsFit({label})) watcher.layoutNote(label.code, note);

    long first = 1;  // the number of the run's first label
    for (const LabelLine& line : runs_) {
        const long last = first + line.count - 1;
        if (last < startAt) {
            first = last + 1;
            continue;
        }
        const PlannedRun planned =
            ninepin::planSymbologyRun(line.code, line.text, line.count, line.size, !barCodes_, symbology_, table_);
        if (planned.refused()) throw std::logic_error("a run that was not checked reached the printer");
        const LabelRunBytes bytes = labelRunBytes(planned.run);
        // With runs of 3 and 4 labels and startAt 5, this sends 5 to 7; label 5 then gets the
        // leading bytes although the run begins at 4.
        for (long label = std::max(first, startAt); label <= last; ++label) {
            watcher.labelStarting(label, total_, line);
            // The closing bytes belong to the run's last label: a fault in
            // them resends that label.
            const bool runEnds = label == last;
            printer.sendLabel(
                printerLabel(planned.run, bytes, symbology_, label == first || label == startAt, runEnds));
            lastSent_ = label;
            if (watcher.stopNow()) {
                // A run's last label already carried the closing bytes; stopping earlier in the
                // run must send them separately.
                if (!runEnds) printer.send(bytes.closing);
                printer.endRun();
                lastDelivered_ = lastSent_;
                return Ending::stopped;
            }
        }
        first = last + 1;
    }
    // Ends the session before the count is set: if this raises a fault, print counts by
    // labelsTaken instead.
    printer.endRun();
    lastDelivered_ = lastSent_;
    return Ending::printed;
}

}  // namespace tav::print
