// The product file: opened (created when missing) and read by record number.
#include "subsystems/posdb/product_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/headless/headless_platform.h"
#include "screens/database/session_database.h"
#include "screens/session.h"

namespace tav {
namespace {

// Builds a record of 71 bytes: 25 of description padded with spaces, 8 of price set to the right,
// 36 dashes that read back as four unused fields of 9, and a status of 2. The price must fit in 8
// characters: with a longer one the subtraction wraps and the string constructor throws.
std::string record(const std::string& description, const std::string& price, const std::string& status) {
    std::string r = description;
    r.resize(25, ' ');
    r += std::string(8 - price.size(), ' ') + price + std::string(36, '-') + status;
    return r;
}

struct StoredFile : RecordFile {
    std::string bytes;
    std::vector<uint8_t> readAt(uint64_t offset, size_t count) override {
        // An offset at or past the end gives no bytes; substr alone would throw for one beyond the
        // end. A read that starts inside the file and runs over its end comes back short.
        if (offset >= bytes.size()) return {};
        const std::string part = bytes.substr(offset, count);
        return {part.begin(), part.end()};
    }
};

TEST(ReadProductRecord, FieldsOfRecordsOneAndTwo) {
    StoredFile file;
    // The two statuses differ only in their first character: a digit zero in record 1, which
    // exists, and a letter O in record 2, which does not.
    file.bytes = record("  WIDGET", "1995", "0L") + record("NUT", "5", "OL");
    ProductRecord first = readProductRecord(file, 1);
    EXPECT_EQ(first.recordDescription, "  WIDGET" + std::string(17, ' '));
    EXPECT_EQ(first.recordPrice, "    1995");
    for (const std::string& unused : first.unused) EXPECT_EQ(unused, std::string(9, '-'));
    EXPECT_EQ(first.recordStatus, "0L");
    EXPECT_TRUE(first.exists());
    ProductRecord second = readProductRecord(file, 2);
    EXPECT_EQ(second.recordDescription.substr(0, 3), "NUT");
    EXPECT_EQ(second.recordStatus, "OL");
    EXPECT_FALSE(second.exists());
}

TEST(ReadProductRecord, BytesPastTheEndAreZero) {
    StoredFile file;
    // Record 2 keeps 30 of its 71 bytes: the whole description and 5 bytes of price. Those 5 are
    // spaces because the price is right-aligned, and zeros must fill the other 3.
    file.bytes = record("A", "1", "0L") + record("B", "2", "0L").substr(0, 30);
    ProductRecord partial = readProductRecord(file, 2);
    EXPECT_EQ(partial.recordDescription.substr(0, 1), "B");
    EXPECT_EQ(partial.recordPrice, std::string(5, ' ') + std::string(3, '\0'));
    EXPECT_EQ(partial.recordStatus, std::string(2, '\0'));
    EXPECT_FALSE(partial.exists());
    for (uint32_t n : {3u, 1000000u, 0xFFFFFFFFu}) {
        ProductRecord beyond = readProductRecord(file, n);
        EXPECT_EQ(beyond.recordDescription, std::string(25, '\0')) << n;
        EXPECT_FALSE(beyond.exists()) << n;
    }
}

TEST(OpenProductDatabase, CreatesAMissingProductFileEmptyAndKeepsItOpen) {
    HeadlessPlatform platform;
    Session session(platform);
    HeadlessFileSystem& files = platform.filesDevice;
    const std::vector<uint8_t> empty64000(64000, ' ');
    std::vector<uint8_t> img = {0xFD, 0, 0x60, 0, 0, 0x00, 0xFA};
    std::copy(empty64000.begin(), empty64000.end(), std::back_inserter(img));
    for (const char* name : {"PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR"}) files.files[name] = img;
    files.files["SYS11.MCH"] = {0xFD, 0, 0, 0, 0, 1, 0, 0xCB};
    files.files["SYS12.MCH"] = {0xFD, 0, 0, 0, 0, 1, 0, 0xCB};
    openProductDatabase(session);
    ASSERT_TRUE(files.files.count("DATABASE.QAR"));
    EXPECT_TRUE(files.files["DATABASE.QAR"].empty());
    // The product file has to be the first one opened, ahead of the index images.
    EXPECT_EQ(files.opened.front(), "DATABASE.QAR");
    ASSERT_TRUE(session.database.productFile);
    EXPECT_FALSE(readProductRecord(session, 1).exists());
    session.closeAllFiles();
    EXPECT_FALSE(session.database.productFile);
}

}  // namespace
}  // namespace tav
