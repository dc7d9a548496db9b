/*
 * Opens the product file, fills the real-mode memory with the index and search routines, and cuts
 * records into fields. loadProductSet brackets the opening and loading with two looks at the file
 * set's version, so that file and index belong together. The readProductRecord overloads share
 * recordFrom, which works on a zero-filled buffer, so short or absent data needs no special case
 * later.
 */
#include "subsystems/posdb/product_database.h"

#include <algorithm>
#include <string>

#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/memory_image.h"

namespace tav {
namespace {

// The record from `file`; with no file open every record reads as zero bytes.
ProductRecord recordFrom(RecordFile* file, uint32_t recordNumber, size_t& bytesInFile) {
    using namespace companion;
    std::string bytes(recordBytes, '\0');
    bytesInFile = 0;
    if (file && recordNumber >= 1) {
        // Records count from 1, so record 3 starts at byte 2 * 71 = 142. The multiplication is
        // done in 64 bits so that large record numbers do not wrap.
        const std::vector<uint8_t> got =
            file->readAt(static_cast<uint64_t>(recordNumber - 1) * recordBytes, recordBytes);
        for (size_t i = 0; i < got.size() && i < recordBytes; ++i) bytes[i] = static_cast<char>(got[i]);
        bytesInFile = std::min(got.size(), recordBytes);
    }
    ProductRecord record;
    size_t at = 0;
    // Each call cuts the next field and moves on, so the calls below must stay in file order.
    // Their widths add up to the record: 25 + 8 + 4 * 9 + 2 = 71.
    auto take = [&](size_t width) {
        std::string field = bytes.substr(at, width);
        at += width;
        return field;
    };
    record.recordDescription = take(descriptionWidth);
    record.recordPrice = take(priceWidth);
    for (std::string& field : record.unused) field = take(unusedWidth);
    record.recordStatus = take(statusWidth);
    return record;
}

}  // namespace

std::unique_ptr<RecordFile> loadProductSet(FileSystem& files, uint32_t memoryTop, RealModeMemory& memory,
                                           ProductFileUse use) {
    constexpr int readingsAtMost = 3;
    const std::string name(companion::productFileName);
    for (int reading = 1;; ++reading) {
        // Taken before anything is opened; a later reading would miss a switch made during the
        // opening.
        const std::string version = files.fileSetVersion();
        std::unique_ptr<RecordFile> productFile =
            use == ProductFileUse::readAndWrite ? files.openRecordFile(name) : files.openRecordFileForReading(name);
        loadProductIndex(files, memoryTop, memory);
        // The third reading is returned even if the version changed again, so the loop cannot run
        // on forever. On a retry this reading's file is released before the next one is opened.
        if (files.fileSetVersion() == version || reading == readingsAtMost) return productFile;
    }
}

void loadProductIndex(FileSystem& files, uint32_t memoryTop, RealModeMemory& memory) {
    using namespace companion;
    const int indexFiles = memoryTop < threeIndexFilesMemoryTop ? 2 : 3;
    for (int i = 0; i < indexFiles; ++i)
        loadMemoryImage(files, std::string(indexFileNames[i]), memory, RealModeMemory::linear(indexSegments[i], 0));
    // Written after the index images, because an image longer than 4000 slots would overwrite it.
    // With two files it goes to 7000h:FA00h, and FA00h is 4000 * 16 = 64000.
    memory.write(RealModeMemory::linear(indexSegments[indexFiles - 1], endMarkerOffset), endMarker);
    loadMemoryImage(files, std::string(sideRoutineFileName), memory,
                    RealModeMemory::linear(routineSegment, sideRoutineOffset));
    loadMemoryImage(files, std::string(searchRoutineFileName), memory,
                    RealModeMemory::linear(routineSegment, searchRoutineOffset));
}

ProductRecord readProductRecord(RecordFile& file, uint32_t recordNumber) {
    size_t bytesInFile;
    return recordFrom(&file, recordNumber, bytesInFile);
}

ProductRecord readProductRecord(RecordFile* file, uint32_t recordNumber) {
    size_t bytesInFile;
    return recordFrom(file, recordNumber, bytesInFile);
}

ProductRecord readProductRecord(RecordFile* file, uint32_t recordNumber, size_t& bytesInFile) {
    return recordFrom(file, recordNumber, bytesInFile);
}

}  // namespace tav
