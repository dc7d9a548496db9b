// Loading memory-image files and the product index into the 1 MiB image.
#include "subsystems/posdb/memory_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_error.h"
#include "platform/headless/headless_platform.h"
#include "subsystems/posdb/product_database.h"

namespace tav {
namespace {

// Checks loadMemoryImage and loadProductIndex against files held in memory, reading the loaded
// bytes back from a RealModeMemory. image() builds each file: a seven-byte header of mark, segment
// 0x1234, offset 0x5678 and length, low bytes first, then the data. A length of 0 or more replaces
// the true data size in the header, which gives files that are too long or cut short. errorOf()
// turns a thrown ProgramError into its number, and companionFiles() supplies the full set from
// which the index tests remove or spoil one file.
std::vector<uint8_t> image(std::vector<uint8_t> data, uint8_t mark = 0xFD, int length = -1) {
    const size_t n = length < 0 ? data.size() : static_cast<size_t>(length);
    data.insert(data.begin(),
                {mark, 0x34, 0x12, 0x78, 0x56, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)});
    return data;
}

// Returns 0 when nothing is thrown. Only ProgramError is caught, so an exception of another type
// fails the running test instead of passing for an error number.
int errorOf(auto&& action) {
    try {
        action();
    } catch (const ProgramError& e) {
        return e.errorNumber;
    }
    return 0;
}

TEST(LoadMemoryImage, PlacesExactlyTheLengthAtTheChosenAddress) {
    HeadlessFileSystem files;
    std::vector<uint8_t> data = {1, 2, 3, 4};
    files.files["A.BIN"] = image(data, 0xFD, 3);  // one byte more than the header says
    RealModeMemory memory;
    loadMemoryImage(files, "A.BIN", memory, 0x70000);
    EXPECT_EQ(memory.read(0x70000), 1);
    EXPECT_EQ(memory.read(0x70002), 3);
    // The fourth byte, 4, would land here if the loader copied the rest of the file instead of the
    // three bytes announced.
    EXPECT_EQ(memory.read(0x70003), 0);
    EXPECT_EQ(memory.read(RealModeMemory::linear(0x1234, 0x5678)), 0);  // the saved address is ignored
}

TEST(LoadMemoryImage, AnImageEndingAtTheLastByteFits) {
    HeadlessFileSystem files;
    files.files["A.BIN"] = image(std::vector<uint8_t>(16, 9));
    RealModeMemory memory;
    loadMemoryImage(files, "A.BIN", memory, RealModeMemory::size - 16);
    EXPECT_EQ(memory.read(RealModeMemory::size - 1), 9);
}

TEST(LoadMemoryImage, Failures) {
    // The rows also fix the order of the checks. A two-byte file with a wrong mark gives 54, not
    // 62, so the mark is tested before the header is found too short; 0xFFFF bytes announced with
    // none present gives 7, not 62, so the address range is tested before missing data is noticed.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t address;
        int error;
    } cases[] = {
        {"bad mark", image({1, 2}, 0xFE), 0x60000, 54},
        {"bad mark, short file", {0x00, 0x01}, 0x60000, 54},
        {"empty file", {}, 0x60000, 62},
        {"header cut short", {0xFD, 0, 0, 0, 0, 4}, 0x60000, 62},
        {"data cut short", image({1, 2, 3}, 0xFD, 4), 0x60000, 62},
        {"past the end of memory", image(std::vector<uint8_t>(17, 9)), RealModeMemory::size - 16, 7},
        {"length past the end of memory", image({}, 0xFD, 0xFFFF), RealModeMemory::size - 0x100, 7},
    };
    for (const auto& c : cases) {
        HeadlessFileSystem files;
        files.files["A.BIN"] = c.file;
        RealModeMemory memory;
        EXPECT_EQ(errorOf([&] { loadMemoryImage(files, "A.BIN", memory, c.address); }), c.error) << c.what;
        // Both rows that overrun memory start inside these last 0x100 bytes, so a load that copied
        // the part that fits before failing would show up here.
        for (uint32_t a = RealModeMemory::size - 0x100; a < RealModeMemory::size; ++a)
            ASSERT_EQ(memory.read(a), 0) << c.what;
    }
    HeadlessFileSystem none;
    RealModeMemory memory;
    EXPECT_EQ(errorOf([&] { loadMemoryImage(none, "A.BIN", memory, 0); }), 53);
}

// A complete set: index data filled with the file's number, routines with 0xC1 and 0xC2.
HeadlessFileSystem companionFiles() {
    HeadlessFileSystem files;
    for (int i = 1; i <= 3; ++i)
        files.files["PROCODE" + std::to_string(i) + ".QAR"] = image(std::vector<uint8_t>(64000, uint8_t(i)));
    files.files["SYS11.MCH"] = image(std::vector<uint8_t>(256, 0xC1));
    files.files["SYS12.MCH"] = image(std::vector<uint8_t>(256, 0xC2));
    return files;
}

TEST(LoadProductIndex, ThreeFilesFromMemoryTop550000) {
    for (uint32_t top : {655359u, 550000u}) {
        HeadlessFileSystem files = companionFiles();
        RealModeMemory memory;
        loadProductIndex(files, top, memory);
        EXPECT_EQ(memory.read(0x60000), 1);
        EXPECT_EQ(memory.read(0x6F9FF), 1);
        EXPECT_EQ(memory.read(0x70000), 2);
        EXPECT_EQ(memory.read(0x80000), 3);
        // The loader itself sets the byte right after the last index block, 0x80000 + 64000
        // (0xFA00), to 11; no file here holds that value. After the second block the byte stays 0.
        EXPECT_EQ(memory.read(0x8FA00), 11);
        EXPECT_EQ(memory.read(0x7FA00), 0);
        EXPECT_EQ(memory.read(0x5FDFF), 0);
        EXPECT_EQ(memory.read(0x5FE00), 0xC2);
        EXPECT_EQ(memory.read(0x5FF00), 0xC1);
        EXPECT_EQ(files.opened,
                  (std::vector<std::string>{"PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH"}));
    }
}

TEST(LoadProductIndex, TwoFilesBelow550000AndTheThirdNeverOpened) {
    HeadlessFileSystem files = companionFiles();
    // With the file gone, an attempt to open it would raise 53 and fail the test.
    files.files.erase("PROCODE3.QAR");
    RealModeMemory memory;
    loadProductIndex(files, 549999, memory);
    EXPECT_EQ(memory.read(0x7FA00), 11);
    EXPECT_EQ(memory.read(0x80000), 0);
    EXPECT_EQ(memory.read(0x8FA00), 0);
    EXPECT_EQ(files.opened, (std::vector<std::string>{"PROCODE1.QAR", "PROCODE2.QAR", "SYS11.MCH", "SYS12.MCH"}));
}

TEST(LoadProductIndex, AMissingFileStopsTheLoadWith53) {
    for (const char* missing : {"PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH"}) {
        HeadlessFileSystem files = companionFiles();
        files.files.erase(missing);
        RealModeMemory memory;
        EXPECT_EQ(errorOf([&] { loadProductIndex(files, 655359, memory); }), 53) << missing;
        // The failed attempt is recorded in opened as well, so its last entry shows that nothing
        // is tried after the missing file.
        EXPECT_EQ(files.opened.back(), missing);
    }
}

TEST(LoadProductIndex, OtherOpenErrorsKeepTheirNumbers) {
    for (int error : {75, 76, 67}) {
        HeadlessFileSystem files = companionFiles();
        files.openErrors["PROCODE2.QAR"] = error;
        RealModeMemory memory;
        EXPECT_EQ(errorOf([&] { loadProductIndex(files, 655359, memory); }), error);
        EXPECT_EQ(memory.read(0x60000), 1);  // what was loaded stays
    }
}

}  // namespace
}  // namespace tav
