#pragma once
// LPT1: on Linux. The destination (TAVOMIRE_PRINTER,
// platform/printer_destination.h) is taken for each run and released when
// the run has delivered its bytes: a device, serial port, FIFO or capture file
// (path_printer.cpp), a network printer's raw port (socket_printer.cpp) or
// a CUPS queue (cups_printer.cpp), or an IPP printer or a CUPS queue with a
// driver that takes rendered pages (ipp_printer.cpp).
//
// A printer that takes pages gets each label whole (PrinterLink::takesLabels)
// and makes its page from it; the others get the label's 9-pin bytes, or in
// zpl and epl2 the bytes of the label's page (made for the media given at the
// resolution given, and read back, before the first byte of the run) in the
// printer's language, one ZPL format or EPL2 label a label, counted as the
// label's bytes.
//
// Bytes are delivered unchanged and in order. They are collected within a
// label and written in large pieces; the label's end writes the rest and raises
// any fault, so a fault always surfaces before the next label begins. A
// capture file gathers whole labels into writes of 64 KiB and more: its fault
// surfaces at the write, and labelsTaken() tells which label it belongs to.
//
// A ZPL printer that answers on its link (a connection; a device or serial
// port open for reading as well, path_printer.cpp) is asked its host status
// (~HS) before the run's first label (within hostStatusWait) and after each
// label: out of paper, head open, paused or ribbon out is the printer check
// (57) in its words, the formats still in its buffer cancelled (~JA) so that
// a run that resumes prints none twice, and a label counts as taken once the
// printer has printed it (no longer among the formats in its buffer); the run
// ends when the buffer is empty. One that does not answer in time is driven
// as any raw printer. Where no media is given, such a printer is asked its
// stock when the run takes it (askStock): its resolution (~HI, unless a
// resolution is given), its print width (^HH) and label length (~HS), in its
// dots; one that does not say them all is refused, naming the media setting.
// An EPL2 printer that answers is asked its stock the same way, once, its
// label width and length (UQ: q and Q) at the resolution set, and is then
// driven as any raw printer.
//
// In auto, a device whose driver answers the IEEE 1284 device ID (usblp) and
// names ZPL or EPL in its command sets is driven in that language, its model
// named in the printer check's words; any other stays ESC/P.
//
// A label counts as taken when the destination has taken all of its bytes
// (labelsTaken, printer_link.h): a fault after labels the printer has not yet
// taken counts them as not printed, and one that leaves part of a label with
// the printer says so in its cause (bytes between labels, a status query or
// the run's closing command, are part of none).
//
// Faults (ProgramError numbers; the text is the cause in plain words):
//   27  out of paper: ENOSPC from a device (so /dev/full too), or the status
//       reports paper out
//   57  the status reports off line or an error; EIO, EPIPE, ENXIO, ENODEV,
//       a device gone; a destination that cannot be opened, a connection
//       refused, reset or unreachable, a CUPS queue that takes no job or a
//       server that does not answer; any failure of a capture file but a
//       full disk
//   25  any other failure of a device or FIFO write
//   24  no progress within the time-out (TAVOMIRE_PRINTER_TIMEOUT; 0: none)
//   57  also a wait given up at the user's request (watchForStop)
//   61  the disk under a capture file is full or the file size limit is reached
// After a fault the printer is released and the bytes not yet written are
// dropped; the next run (Retry) takes it again.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/label_page/label_page_maker.h"
#include "platform/label_page/made_label_pages.h"
#include "platform/linux/printer/ipp_printer.h"
#include "platform/linux/printer/printer_link.h"
#include "platform/printer_destination.h"
#include "platform/printer_labels_taken.h"

namespace tav {

class LinuxPrinterPort : public PrinterPort {
public:
    // An empty destination is LPT1.PRN in the current directory.
    // `render`: the format and media of printers that say what they take;
    // `pageMaker` makes their pages from the labels (it outlives the port;
    // nothing: such printers refuse every label).
    LinuxPrinterPort(const std::string& destination, double timeoutSeconds, RenderRequest render = {},
                     const labelpage::LabelPageMaker* pageMaker = nullptr);
    ~LinuxPrinterPort() override;
    LinuxPrinterPort(const LinuxPrinterPort&) = delete;
    LinuxPrinterPort& operator=(const LinuxPrinterPort&) = delete;

    Taking beginRun(std::string_view jobTitle) override;
    void send(std::span<const uint8_t> bytes) override;
    void sendLabel(const PrinterLabel& label) override;
    std::vector<std::string> checkLabelsFit(const std::vector<PrinterLabel>& labels) override;
    void endRun() override;
    void abandonRun() override;
    long labelsTaken() const override { return labelsTaken_; }
    void watchForStop(std::function<bool()> stopWanted) override { stopWanted_ = std::move(stopWanted); }
    void watchPrinted(std::function<void(long)> printed) override { printedWatch_ = std::move(printed); }
    std::string destinationName() const override { return name_; }
    using PrinterPort::send;

    // The CUPS job the last run delivered: its id and whether its queue is stopped.
    std::optional<PrinterJobFacts> deliveredJob() const { return deliveredJob_; }

    // Within a label, bytes are collected until this many are at hand.
    static constexpr size_t blockSize = 1 << 14;
    // How long a ZPL printer may take to answer its first status query.
    static constexpr std::chrono::milliseconds hostStatusWait{1000};

private:
    // Bytes to the printer as they are, in the order they come.
    void put(std::span<const uint8_t> bytes);
    // Runs the step on the run's link; a fault lets the printer go and drops
    // everything collected.
    void throughLink(const std::function<void(PrinterLink&)>& step);
    void flush();
    // The label's bytes have been sent: it ends here.
    void finishLabel();
    // zpl, epl2: the label's page in the printer's language; a label that
    // cannot be laid out for the media is refused in the layout's words
    // (within throughLink).
    std::string languageLabel(const PrinterLabel& label);
    // What a ZPL or EPL2 printer that answers says of the stock it holds,
    // where no setting names it: its resolution (ZPL alone), print width and
    // label length, or the first of them it does not say.
    struct AskedStock {
        bool asked = false;
        int dotsPerInch = 0;
        int widthDots = 0;
        int lengthDots = 0;
        std::string missing;  // empty: all three said
    };
    AskedStock askStock();
    // Sends a query and reads the answer until `whole` says it is all there
    // (within throughLink); nothing when none comes within hostStatusWait.
    std::optional<std::string> askPrinter(std::string_view query, const std::function<bool(std::string_view)>& whole);
    // zpl, epl2: the run's pages for the media given, else the stock the
    // printer said; neither is refused, naming the setting.
    void startLanguagePages(const AskedStock& asked);
    // A ZPL printer's word on its state (within throughLink); nothing when it
    // sends no whole answer within `wait`.
    std::optional<labelpage::HostStatusWord> askHostStatus(std::chrono::milliseconds wait);
    // Counts what it has printed, and raises the printer check it reports.
    void heedHostStatus(const labelpage::HostStatusWord& word);
    // Asks after a label (or at the end) of a printer that answered: one that
    // no longer answers is a time-out.
    labelpage::HostStatusWord hostStatusNow();
    // At the end of the run: waits until the printer has printed every label.
    void waitUntilPrinted();
    // After a run on sheets of labels that printed some: later runs begin
    // on whole sheets, the start label being the first sheet's.
    void sheetsUsed();

    std::string spelled_;
    std::optional<PrinterDestination> destination_;
    std::string name_;
    double timeoutSeconds_;
    RenderRequest render_;
    std::optional<labelpage::MadeLabelPages> languagePages_;  // zpl, epl2: the run's pages
    PrinterFormat runFormat_ = PrinterFormat::automatic;      // the run's: a USB printer may name its language
    std::string model_;                                       // the model its device ID names
    bool statusPending_ = false;                              // zpl: to be asked before the first label
    bool asksStatus_ = false;                                 // zpl: the printer answers ~HS
    long printed_ = 0;                                        // and has printed this many
    PrinterClock::time_point printedChanged_;                 // when that count last rose
    std::function<bool()> stopWanted_;
    std::function<void(long)> printedWatch_;
    std::unique_ptr<PrinterLink> link_;
    std::vector<uint8_t> buffer_;
    size_t writeAt_ = blockSize;  // the buffer is written once it holds this many bytes
    uint64_t sent_ = 0;           // bytes of the run sent, collected ones included
    LabelsTaken labels_;
    long labelsTaken_ = 0;
    std::optional<PrinterJobFacts> deliveredJob_;
};

}  // namespace tav
