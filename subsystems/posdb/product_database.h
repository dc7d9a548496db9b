#pragma once
// The companion product file and index: loading the index, reading records.
//
// loadProductIndex loads "PROCODE1.QAR" at 6000h:0000h, "PROCODE2.QAR" at
// 7000h:0000h and, only when the memory top is 550000 or more, "PROCODE3.QAR" at 8000h:0000h;
// sets the end marker 11 after the last loaded file's 4000 slots; and loads
// "SYS11.MCH" at 5000h:FF00h and "SYS12.MCH" at 5000h:FE00h. A missing file
// raises 53; see subsystems/posdb/memory_image.h for the other failures.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/devices.h"
#include "subsystems/posdb/product_record.h"

namespace tav {

void loadProductIndex(FileSystem& files, uint32_t memoryTop, RealModeMemory& memory);

enum class ProductFileUse { readAndWrite, readOnly };

// Opens "DATABASE.QAR" (read and write, created empty when missing; or for
// reading only) and loads the index and the routines (loadProductIndex); all
// again, up to three times, when the directory was switched to another set
// meanwhile (FileSystem::fileSetVersion), so that what is held is one whole
// set. Returns the open product file.
std::unique_ptr<RecordFile> loadProductSet(FileSystem& files, uint32_t memoryTop, RealModeMemory& memory,
                                           ProductFileUse use);

// Record n (1 or more). Bytes past the end of the file read as zero bytes.
ProductRecord readProductRecord(RecordFile& file, uint32_t recordNumber);
// The same; with no file open every record reads as zero bytes.
ProductRecord readProductRecord(RecordFile* file, uint32_t recordNumber);
// The same, and how many of the record's 71 bytes the file holds.
ProductRecord readProductRecord(RecordFile* file, uint32_t recordNumber, size_t& bytesInFile);

}  // namespace tav
