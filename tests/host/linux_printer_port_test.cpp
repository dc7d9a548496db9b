// The printer channel on Linux for destinations named by a path: capture
// files, FIFOs, character devices and serial ports; one run at a time; the
// error number and the cause of every fault; what a device or serial line
// answers, read back, and the device-ID request on drivers that refuse it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/printer/descriptor_printer.h"
#include "tests/host/printer_test_support.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

// Reads a FIFO on a thread of its own until `limit` bytes (or ten seconds),
// then closes it; `startAfter` first waits that long without reading.
class FifoReader {
public:
    // Opens the read end at once, on the caller's thread, so the FIFO has a reader as soon as the
    // constructor returns, even when reading starts later or, with `reads` false, never.
    FifoReader(const fs::path& path, size_t limit, bool reads = true,
               std::chrono::milliseconds startAfter = std::chrono::milliseconds(0))
        : limit_(limit), startAfter_(startAfter) {
        // A blocking open of a read end waits for a writer, and the writer here is the port that
        // the same test thread uses afterwards; O_NONBLOCK lets the open return without one.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(fd_, 0);
        // A small pipe bounds what the port can hand over beyond what was read. With a limit of
        // 50000 and a pipe of 4096 bytes, at most 54096 bytes leave the port, which is still
        // inside the third label of 20000.
        fcntl(fd_, F_SETPIPE_SZ, 4096);
        // Back to blocking reads: an empty pipe with a writer attached must make read() wait,
        // since run() takes a negative result as the end.
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        if (reads) thread_ = std::thread([this] { run(); });
    }
    ~FifoReader() { stop(); }
    // Waits for the thread to finish before touching `fd_` and `received_`, so neither needs a
    // lock. A second call, such as the destructor's after a test has called it, finds nothing to
    // join or close and returns the same bytes.
    Bytes stop() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return received_;
    }

private:
    void run() {
        std::this_thread::sleep_for(startAfter_);
        uint8_t buffer[4096];
        // The ten seconds count from here, after the initial wait, so a late start does not
        // shorten them.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (received_.size() < limit_ && std::chrono::steady_clock::now() < giveUp) {
            // Never asks for more than is left up to the limit, so the reader stops at exactly
            // that byte and what follows stays in the pipe.
            ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, limit_ - received_.size()));
            if (n < 0) break;
            // Zero means that no writer has the FIFO open, as before the first run or between two
            // runs. It is not the end of the data, so the loop pauses and tries again; the insert
            // below then adds nothing.
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            received_.insert(received_.end(), buffer, buffer + n);
        }
        ::close(fd_);
        // The descriptor was closed as soon as the limit was reached, which is what the port sees
        // as a reader going away. The -1 keeps stop() from closing the number a second time.
        fd_ = -1;
    }
    int fd_ = -1;
    size_t limit_;
    std::chrono::milliseconds startAfter_;
    Bytes received_;
    // Stays without a thread when `reads` is false; stop() then skips the join and only closes the
    // descriptor.
    std::thread thread_;
};

using CaptureFile = PrinterDirectory;

TEST_F(CaptureFile, GetsEveryByteUnchangedAndEachRunAppends) {
    const fs::path file = dir / "capture.prn";
    // The second run holds a carriage return, a line feed, byte 26, a zero, 255 and an escape:
    // bytes that a text-mode or string-based path would change or stop at.
    const Bytes first = everyByteValue(200000), second = {13, 10, 26, 0, 255, 27, 50};
    LinuxPrinterPort port(file.string(), 20);
    // Two labels of very different size, 10 and 199990 bytes, whose joint must not show in the
    // file.
    printRun(port, {Bytes(first.begin(), first.begin() + 10), Bytes(first.begin() + 10, first.end())});
    printRun(port, {second});
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(readFile(file), expected);
}

TEST_F(CaptureFile, WholeLabelsAreGatheredIntoLargeWrites) {
    const fs::path file = dir / "capture.prn";
    LinuxPrinterPort port(file.string(), 20);
    ASSERT_EQ(port.beginRun("t"), PrinterPort::Taking::taken);
    for (int label = 1; label <= 3; ++label) {
        sendLabelBytes(port, "label " + std::to_string(label) + "\r\n");
        EXPECT_EQ(readFile(file).size(), 0u) << "label " << label;
    }
    // The label that brings the gathered bytes to 64 KiB writes them all.
    const Bytes large(DescriptorPrinter::fileGatherBytes, 'x');
    sendLabelBytes(port, large);
    EXPECT_EQ(readFile(file).size(), 27u + large.size());
    sendLabelBytes(port, "last\r\n");
    EXPECT_EQ(readFile(file).size(), 27u + large.size());
    port.endRun();
    EXPECT_EQ(readFile(file).size(), 33u + large.size());
    EXPECT_EQ(port.labelsTaken(), 5);
}

TEST_F(CaptureFile, IsOpenedByNameForEveryRun) {
    const fs::path file = dir / "capture.prn", moved = dir / "looked-at.prn";
    LinuxPrinterPort port(file.string(), 20);
    printRun(port, {bytesOf("first")});
    // A port that kept its descriptor between runs would follow the renamed file and write the
    // second run there.
    fs::rename(file, moved);
    printRun(port, {bytesOf("second")});
    EXPECT_EQ(readFile(moved), bytesOf("first"));
    EXPECT_EQ(readFile(file), bytesOf("second"));
}

TEST_F(CaptureFile, DefaultIsLpt1PrnInTheCurrentDirectoryOpenedOnlyByARun) {
    const fs::path before = fs::current_path();
    // The default name is relative, so it is resolved against the directory current when the run
    // opens it. The directory belongs to the whole process and is put back before the checks.
    fs::current_path(dir);
    {
        LinuxPrinterPort port("", 20);
        EXPECT_EQ(port.destinationName(), "LPT1.PRN");
        EXPECT_FALSE(fs::exists(dir / "LPT1.PRN"));
        printRun(port, {bytesOf("x")});
    }
    fs::current_path(before);
    EXPECT_EQ(readFile(dir / "LPT1.PRN"), Bytes{'x'});
}

TEST_F(CaptureFile, ALinkIsFollowedButNoFileIsCreatedThroughADanglingOne) {
    fs::create_directory(dir / "elsewhere");
    fs::create_symlink(dir / "elsewhere" / "kept.prn", dir / "kept");
    std::ofstream(dir / "elsewhere" / "kept.prn") << "old ";
    LinuxPrinterPort kept((dir / "kept").string(), 20);
    // The target exists, so the run appends to it through the link: "old " is kept and "new"
    // follows.
    printRun(kept, {bytesOf("new")});
    EXPECT_EQ(readFile(dir / "elsewhere" / "kept.prn"), bytesOf("old new"));

    fs::create_symlink(dir / "elsewhere" / "missing.prn", dir / "dangling");
    LinuxPrinterPort dangling((dir / "dangling").string(), 20);
    // The fault comes from beginRun() itself, before any byte is sent.
    const Fault f = faultOf([&] { dangling.beginRun("t"); });
    EXPECT_EQ(f.number, err::deviceIoError);
    EXPECT_NE(f.cause.find("no file is created through a link"), std::string::npos) << f.cause;
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "missing.prn"));
}

TEST_F(CaptureFile, OpenFailuresNameTheDestinationAndTheReason) {
    // The process number makes it unlikely that a device of this name exists.
    const std::string missingDevice = "/dev/tavomire-no-such-printer-" + std::to_string(getpid());
    struct Row {
        std::string destination;
        std::string reason;
    };
    const Row rows[] = {
        {(dir / "later" / "capture.prn").string(), "its directory does not exist"},
        {dir.string(), "this is a directory, not a printer"},
        {missingDevice, "no such device: the printer is unplugged or switched off"},
        {(dir / "capture\x1b[2J").string(), ""},  // created: the name is only shown escaped
    };
    for (const Row& row : rows) {
        LinuxPrinterPort port(row.destination, 20);
        const Fault f = faultOf([&] { printRun(port, {bytesOf("x")}); });
        // An empty reason marks the row that must succeed. The file gets the raw name, while
        // destinationName() shows the escape byte as the four characters \x1b.
        if (row.reason.empty()) {
            EXPECT_EQ(f.number, 0) << f.cause;
            EXPECT_EQ(port.destinationName(), (dir / "capture\\x1b[2J").string());
            continue;
        }
        EXPECT_EQ(f.number, err::deviceIoError) << row.destination;
        EXPECT_EQ(f.cause, row.destination + ": " + row.reason);
    }
    // Creating files is meant for captures only: a missing name under /dev must not leave an
    // ordinary file there, which a process run by root could otherwise create.
    EXPECT_FALSE(fs::exists(missingDevice));
}

TEST_F(CaptureFile, ADirectoryThatAppearsLaterIsFoundOnRetry) {
    const fs::path file = dir / "later" / "capture.prn";
    LinuxPrinterPort port(file.string(), 20);
    // The same port object is used again below, so a failed beginRun() must leave it able to begin
    // another run.
    EXPECT_EQ(faultOf([&] { port.beginRun("t"); }).number, err::deviceIoError);
    fs::create_directory(dir / "later");
    printRun(port, {bytesOf("label")});
    EXPECT_EQ(readFile(file), bytesOf("label"));
}

TEST_F(CaptureFile, PermissionDeniedForAUserWithoutAccessSaysSo) {
    // As a user who may not write there, in a child process of its own.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take another user's identity";
    const fs::path closed = dir / "closed";
    // The other user needs search permission on both directories to reach the file. The refusal
    // then comes from the file itself and not from the path to it.
    fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
    fs::create_directory(closed);
    fs::permissions(closed, fs::perms::owner_all | fs::perms::others_exec);
    std::ofstream(closed / "capture.prn") << "";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once setuid() has given up root, the process may no longer change
        // its group. Exit code 100 tells this failure from a wrong message, which gives 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        LinuxPrinterPort port((closed / "capture.prn").string(), 20);
        const Fault f = faultOf([&] { port.beginRun("t"); });
        // _exit() ends the child without running the fixture's TearDown(), which would remove the
        // directory the parent still uses.
        _exit(f.cause == (closed / "capture.prn").string() + ": permission denied: the user may not write to it" ? 0
                                                                                                                 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(CaptureFile, AFullDiskIsDiskFullAndTheFileIsCutBackToWholeLabels) {
    // The file-size limit stands in for a full disk, in a child process; the
    // port itself keeps SIGXFSZ from ending it.
    const fs::path file = dir / "capture.prn";
    std::ofstream(file) << "earlier run ";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LinuxPrinterPort port(file.string(), 20);
        struct rlimit limit {
            1000, 1000
        };
        // With 12 bytes there already, the first label ends at 512 and the second would end at
        // 5512. The limit of 1000 lets 488 bytes of the second through, and these must be cut off
        // again.
        setrlimit(RLIMIT_FSIZE, &limit);
        // Both labels go in one gathered write, which the limit cuts in the
        // second: the fault belongs to the second, the first is printed.
        const Fault f = faultOf([&] { printRun(port, {Bytes(500, 'a'), Bytes(5000, 'b')}); });
        _exit(f.number == err::diskFull && f.cause.find("size limit") != std::string::npos && port.labelsTaken() == 1
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by SIGXFSZ would show up here as ended by a signal rather than as a wrong
    // exit code.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Bytes expected = bytesOf("earlier run ");
    expected.insert(expected.end(), 500, 'a');
    EXPECT_EQ(readFile(file), expected);
}

// A printer that takes ESC/P gets every symbology's label as its bytes: the
// run draws them all in 9-pin graphics.
TEST_F(CaptureFile, TakesTheBytesOfEverySymbology) {
    const fs::path file = dir / "capture.prn";
    LinuxPrinterPort port(file.string(), 20);
    PrinterLabel label;
    label.code = "4006381333931";
    label.bytes = bytesOf("label");
    for (LabelSymbology symbology :
         {LabelSymbology::automatic, LabelSymbology::code39, LabelSymbology::ean13, LabelSymbology::qr}) {
        label.symbology = symbology;
        ASSERT_EQ(port.beginRun("t"), PrinterPort::Taking::taken);
        EXPECT_EQ(port.checkLabelsFit({label}), std::vector<std::string>{});
        port.sendLabel(label);
        port.endRun();
    }
    EXPECT_EQ(readFile(file), bytesOf("labellabellabellabel"));
}

TEST_F(CaptureFile, OneRunAtATime) {
    const fs::path file = dir / "capture.prn";
    LinuxPrinterPort first(file.string(), 20), second(file.string(), 20);
    ASSERT_EQ(first.beginRun("t"), PrinterPort::Taking::taken);
    EXPECT_EQ(second.beginRun("t"), PrinterPort::Taking::busy);
    sendLabelBytes(first, "one");
    EXPECT_EQ(second.beginRun("t"), PrinterPort::Taking::busy);
    first.endRun();
    printRun(second, {bytesOf("two")});
    EXPECT_EQ(readFile(file), bytesOf("onetwo"));
}

TEST(Devices, DevNullTakesEverything) {
    LinuxPrinterPort port("/dev/null", 20);
    printRun(port, {everyByteValue(1 << 20)});
}

TEST(Devices, DevFullIsOutOfPaperEveryTime) {
    LinuxPrinterPort port("/dev/full", 20);
    // The second attempt shows that a faulted run does not block the next one. On a device, the
    // "no space" error means out of paper, where a capture file reports a full disk.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Fault f = faultOf([&] { printRun(port, {bytesOf("x")}); });
        EXPECT_EQ(f.number, err::outOfPaper);
        EXPECT_EQ(f.cause, "/dev/full: the printer is out of paper");
    }
}

TEST(Devices, ABusyDeviceIsABusyPrinter) {
    // Another run holds the lock on the device: this one waits.
    const int holder = ::open("/dev/null", O_WRONLY);
    // flock() locks belong to the open file and not to the process, so this one conflicts with the
    // port's own although both are in the same process. Closing the descriptor releases it.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    LinuxPrinterPort port("/dev/null", 20);
    EXPECT_EQ(port.beginRun("t"), PrinterPort::Taking::busy);
    ::close(holder);
    printRun(port, {bytesOf("x")});
}

TEST(SerialPort, GetsTheBytesUnchangedAndItsModesBack) {
    int master = -1;
    char name[64];
    master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
    const int keep = ::open(name, O_RDWR | O_NOCTTY);  // the line stays up between runs
    termios before{};
    ASSERT_EQ(tcgetattr(keep, &before), 0);
    ASSERT_TRUE(before.c_oflag & OPOST);
    ASSERT_TRUE(before.c_oflag & ONLCR);

    const Bytes label = {'A', '\n', 'B', '\r', '\n', 27, '3', 10, 0, 255};
    LinuxPrinterPort port(name, 20);
    printRun(port, {label, label});

    // The line hands the bytes over in as many pieces as it likes: read
    // until both labels are in, or the line stays quiet for a while.
    Bytes expected = label;
    expected.insert(expected.end(), label.begin(), label.end());
    Bytes received;
    pollfd line{master, POLLIN, 0};
    while (received.size() < expected.size() && ::poll(&line, 1, 2000) == 1) {
        uint8_t piece[64];
        const ssize_t n = ::read(master, piece, sizeof piece);
        if (n <= 0) break;
        received.insert(received.end(), piece, piece + n);
    }
    EXPECT_EQ(received, expected);
    termios after{};
    ASSERT_EQ(tcgetattr(keep, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    ::close(keep);
    ::close(master);
}

// A pseudo-terminal standing in for a serial printer: `master` is the
// printer's side, `name` the line the program opens, kept up by `keep`.
class PtyLine {
public:
    PtyLine() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        char path[64] = {};
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        EXPECT_EQ(ptsname_r(master, path, sizeof path), 0);
        name = path;
        keep = ::open(path, O_RDWR | O_NOCTTY);
    }
    ~PtyLine() { hangUp(); }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;
    void say(std::string_view text) const {
        ASSERT_EQ(::write(master, text.data(), text.size()), ssize_t(text.size()));
    }
    void hangUp() {
        if (keep >= 0) ::close(keep);
        if (master >= 0) ::close(master);
        keep = master = -1;
    }
    int master = -1;
    int keep = -1;
    std::string name;
};

PrinterRun runOf(const std::string& name) { return PrinterRun{name, PrinterTimeout(20), "t", {}, {}}; }

// Whether the answer read so far ends a line.
bool endsALine(std::string_view answer) { return answer.size() >= 2 && answer.substr(answer.size() - 2) == "\r\n"; }

TEST(DeviceReadBack, ASerialLineIsReadBackUnchangedFromTheRunsStart) {
    PtyLine line;
    line.say("late answer\r\n");  // to an earlier run: dropped when the run takes the line
    const auto link = openPathPrinter(line.name, runOf(line.name));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->answers());
    // The line's driver does not know usblp's request for the device ID.
    EXPECT_EQ(link->deviceId(), std::nullopt);
    // Its answer comes as it was sent, CR LF and all, however the reads cut it.
    const std::string answer =
        "\x02"
        "030,0,0\x03\r\n";
    line.say(answer.substr(0, 5));
    std::thread rest([&] { line.say(answer.substr(5)); });
    EXPECT_EQ(link->readAnswer(std::chrono::seconds(10), endsALine), answer);
    rest.join();
    // A line that hangs up while its answer is awaited is a fault, as in a write.
    line.hangUp();
    const Fault f = faultOf([&] { link->readAnswer(std::chrono::seconds(10), endsALine); });
    EXPECT_EQ(f.number, err::deviceIoError);
    EXPECT_EQ(f.cause, line.name + ": the serial line was hung up (printer switched off or cable pulled?)");
}

TEST(DeviceReadBack, DevicesAreReadBackWithinBoundsAndRefuseTheDeviceIdCleanly) {
    // /dev/null ends every read at once, /dev/zero never stops sending: neither
    // is an answer, and the bytes awaited stay a few KiB.
    for (const std::string device : {"/dev/null", "/dev/zero"}) {
        const auto link = openPathPrinter(device, runOf(device));
        ASSERT_TRUE(link);
        EXPECT_TRUE(link->answers()) << device;
        size_t longest = 0;
        const auto answer = link->readAnswer(std::chrono::seconds(10), [&](std::string_view received) {
            longest = std::max(longest, received.size());
            return false;
        });
        EXPECT_EQ(answer, std::nullopt) << device;
        EXPECT_LE(longest, size_t{8192}) << device;
        EXPECT_EQ(link->deviceId(), std::nullopt) << device;
    }
}

using DeviceNode = PrinterDirectory;

TEST_F(DeviceNode, OneThatMayOnlyBeWrittenIsOpenedForWritingAndNotReadBack) {
    // A null device that others may write but not read, opened by a user of
    // its own in a child process.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a device node and take another user's identity";
    const fs::path node = dir / "lp";
    if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "no device nodes here";
    ASSERT_EQ(chmod(node.c_str(), 0622), 0);
    fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
    {
        const auto asRoot = openPathPrinter(node.string(), runOf(node.string()));
        ASSERT_TRUE(asRoot);
        EXPECT_TRUE(asRoot->answers());
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        std::unique_ptr<PrinterLink> link;
        const Fault f = faultOf([&] { link = openPathPrinter(node.string(), runOf(node.string())); });
        if (f.number != 0 || !link) _exit(1);
        _exit(link->answers() ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(CaptureFile, IsNotReadBackAndRefusesTheDeviceIdCleanly) {
    const fs::path file = dir / "capture.prn";
    const auto link = openPathPrinter(file.string(), runOf(file.string()));
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->answers());
    EXPECT_EQ(link->deviceId(), std::nullopt);
}

using Fifo = PrinterDirectory;

TEST_F(Fifo, TheReaderGetsTheBytesInOrder) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Bytes data = everyByteValue(300000);
    FifoReader reader(fifo, data.size());
    LinuxPrinterPort port(fifo.string(), 20);
    std::vector<Bytes> labels;
    // Ten labels of 30000 bytes divide the data exactly, so no slice passes its end. Each is
    // larger than the pipe and has to go out in several writes.
    for (size_t at = 0; at < data.size(); at += 30000)
        labels.emplace_back(data.begin() + at, data.begin() + at + 30000);
    printRun(port, labels);
    EXPECT_EQ(reader.stop(), data);
}

TEST_F(Fifo, WithoutReaderItIsAnIoErrorAndRetryFindsTheReader) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    LinuxPrinterPort port(fifo.string(), 20);
    const Fault f = faultOf([&] { port.beginRun("t"); });
    EXPECT_EQ(f.number, err::deviceIoError);
    EXPECT_EQ(f.cause, fifo.string() + ": no program reads the FIFO (is the virtual printer running?)");
    // The same port then works without being built anew; the reader's limit is the length of
    // "again".
    FifoReader reader(fifo, 5);
    printRun(port, {bytesOf("again")});
    EXPECT_EQ(reader.stop(), bytesOf("again"));
}

TEST_F(Fifo, AReaderThatGoesAwayMidRunIsAnIoErrorNotASignal) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo, 50000);
    LinuxPrinterPort port(fifo.string(), 20);
    ASSERT_EQ(port.beginRun("t"), PrinterPort::Taking::taken);
    const Bytes label = everyByteValue(20000);
    Fault fault;
    for (int i = 0; i < 1000 && fault.number == 0; ++i) {
        fault = faultOf([&] { sendLabelBytes(port, label); });
    }
    EXPECT_EQ(fault.number, err::deviceIoError);
    // It read two and a half labels: two count, and the third is said to be cut.
    EXPECT_EQ(fault.cause,
              fifo.string() + ": the program reading the FIFO has stopped; part of a label may have printed");
    EXPECT_EQ(port.labelsTaken(), 2);
}

TEST_F(Fifo, AReaderThatTakesNothingIsATimeOutUnlessThereIsNone) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        // The read end is open but nothing reads: the pipe fills after a few KiB of the 1 MiB and
        // then takes no more, which differs from having no reader at all.
        FifoReader reader(fifo, 0, false);
        LinuxPrinterPort port(fifo.string(), 0.2);
        const Fault f = faultOf([&] { printRun(port, {everyByteValue(1 << 20)}); });
        EXPECT_EQ(f.number, err::deviceTimeout);
        EXPECT_EQ(f.cause, fifo.string() + ": the printer took no byte for 0.2 seconds (off line or stopped?)");
    }
    // Time-out 0: a reader that starts late still gets everything.
    const Bytes data = everyByteValue(1 << 18);
    // The read end opens now and reading begins 400 ms later. The data is larger than the pipe, so
    // the port has to wait that long with no progress.
    FifoReader late(fifo, data.size(), true, std::chrono::milliseconds(400));
    LinuxPrinterPort patient(fifo.string(), 0);
    printRun(patient, {data});
    EXPECT_EQ(late.stop(), data);
}

TEST_F(Fifo, OneRunAtATime) {
    const fs::path fifo = dir / "printer";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo, 6);
    LinuxPrinterPort first(fifo.string(), 20), second(fifo.string(), 20);
    ASSERT_EQ(first.beginRun("t"), PrinterPort::Taking::taken);
    EXPECT_EQ(second.beginRun("t"), PrinterPort::Taking::busy);
    first.send("one");
    // The label was never finished, yet endRun() still delivers its bytes and frees the FIFO for
    // the other port.
    first.endRun();
    printRun(second, {bytesOf("two")});
    EXPECT_EQ(reader.stop(), bytesOf("onetwo"));
}

}  // namespace
}  // namespace tav::test
