#pragma once
// What the tests of the Linux printer share: a temporary directory, runs
// through the real port, and the fault (number and cause) a call raises.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_error.h"
#include "platform/linux/printer/linux_printer_port.h"

namespace tav::test {

using Bytes = std::vector<uint8_t>;

inline Bytes everyByteValue(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    return b;
}

inline Bytes readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct Fault {
    int number = 0;
    std::string cause;
};

// The fault that the call raises (number 0: none).
template <typename F>
Fault faultOf(F&& f) {
    try {
        f();
    } catch (const ProgramError& e) {
        return {e.errorNumber, e.what()};
    }
    return {};
}

// A label of the given 9-pin bytes, sent as the print runs send theirs.
inline void sendLabelBytes(PrinterPort& port, const Bytes& bytes) {
    PrinterLabel label;
    label.code = "123";
    label.bytes = bytes;
    port.sendLabel(label);
}
inline void sendLabelBytes(PrinterPort& port, std::string_view text) {
    sendLabelBytes(port, Bytes(text.begin(), text.end()));
}

// One whole run: the printer taken, each label delivered, the run ended.
inline void printRun(PrinterPort& port, const std::vector<Bytes>& labels) {
    ASSERT_EQ(port.beginRun("tavomire test"), PrinterPort::Taking::taken);
    for (const Bytes& label : labels) sendLabelBytes(port, label);
    port.endRun();
}

class PrinterDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavomire-printer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

}  // namespace tav::test
