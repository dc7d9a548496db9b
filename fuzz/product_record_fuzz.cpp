// Reading product records from a product file of any content, by any number.
//
// Input: a 4-byte record number, a second 4-byte record number, then the
// file. Each record must be the 71 bytes at (n - 1) * 71, zero bytes where
// the file ends, cut into the seven fields of their fixed widths; record 0
// reads as zero bytes; nothing may fail.
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/headless/headless_platform.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_database.h"

namespace {

using namespace tav;

void checkRecord(RecordFile& file, const std::vector<uint8_t>& bytes, uint32_t number) {
    using namespace companion;
    const ProductRecord record = readProductRecord(file, number);
    FUZZ_CHECK(record.recordDescription.size() == descriptionWidth);
    FUZZ_CHECK(record.recordPrice.size() == priceWidth);
    for (const std::string& field : record.unused) FUZZ_CHECK(field.size() == unusedWidth);
    FUZZ_CHECK(record.recordStatus.size() == statusWidth);

    std::string expected(recordBytes, '\0');
    const uint64_t start = number == 0 ? bytes.size() : static_cast<uint64_t>(number - 1) * recordBytes;
    for (size_t i = 0; i < recordBytes && start + i < bytes.size(); ++i)
        expected[i] = static_cast<char>(bytes[start + i]);
    std::string got = record.recordDescription + record.recordPrice;
    for (const std::string& field : record.unused) got += field;
    got += record.recordStatus;
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(record.exists() == (expected.substr(69) == existingStatus));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tav::fuzz::FuzzInput in(data, size);
    const auto first = static_cast<uint32_t>(in.number(4));
    const auto second = static_cast<uint32_t>(in.number(4));
    const std::string rest = in.rest();
    const std::vector<uint8_t> bytes(rest.begin(), rest.end());

    HeadlessFileSystem files;
    files.files[std::string(companion::productFileName)] = bytes;
    std::unique_ptr<RecordFile> file = files.openRecordFile(std::string(companion::productFileName));
    checkRecord(*file, bytes, first);
    checkRecord(*file, bytes, second);
    // The records a small file holds, and the one just past them.
    for (uint32_t n = 1; n <= bytes.size() / companion::recordBytes + 1 && n <= 64; ++n) checkRecord(*file, bytes, n);
    return 0;
}
