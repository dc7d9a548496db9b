/*
 * Builds the contents of the whole file set in memory and writes nothing to disk.
 * buildCompanionSet joins the product records, fills three index files slot by slot and adds the
 * two routine images. The same coding goes to slotFor and to searchRoutineImage; they must agree,
 * or the search would not match the slots.
 */
#include "tools/mkdb/companion_set.h"

#include <algorithm>
#include <array>

#include "subsystems/posdb/companion_layout.h"

namespace tav::mkdb {

using companion::SlotCoding;

// For the code AB, plain gives 41h 42h and 14 spaces, while the other coding gives 14 bytes A5h
// and then E4h E7h. Bytes of a code past the sixteenth are left out.
std::array<uint8_t, 16> slotFor(std::string_view code, SlotCoding coding) {
    std::array<uint8_t, 16> slot{};
    if (coding == SlotCoding::plain) {
        slot.fill(' ');
        for (size_t i = 0; i < code.size() && i < slot.size(); ++i) slot[i] = static_cast<uint8_t>(code[i]);
        return slot;
    }
    // A zero byte would need the code byte A5h, and ProductListReader accepts none above 126.
    if (code.empty()) return slot;  // zero bytes: never the coding of a code
    const size_t start = slot.size() - std::min(code.size(), slot.size());
    for (size_t i = 0; i < slot.size(); ++i)
        slot[i] = static_cast<uint8_t>((i < start ? 0 : static_cast<uint8_t>(code[i - start])) ^ 0xA5);
    return slot;
}

// The fields have fixed widths: the description is cut or padded on the right, the price padded on
// the left, so 995 in a width of 8 becomes five spaces and 995. priceCents must not be longer than
// priceWidth, since the subtraction would wrap around.
std::vector<uint8_t> recordFor(const Product& product) {
    using namespace companion;
    std::string record = product.description;
    record.resize(descriptionWidth, ' ');
    record += std::string(priceWidth - product.priceCents.size(), ' ') + product.priceCents;
    record += std::string(4 * unusedWidth, ' ');
    record += existingStatus;
    return {record.begin(), record.end()};
}

namespace {

// Puts a 7-byte header before the data: the mark, then segment, offset and length, each with its
// low byte first. The length has 16 bits, so data must stay below 65536 bytes; 64000, which is
// FA00h, is stored as 00h FAh.
std::vector<uint8_t> memoryImage(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& data) {
    const std::array<uint8_t, 7> header = {companion::memoryImageMark,
                                           static_cast<uint8_t>(segment & 0xFF),
                                           static_cast<uint8_t>(segment >> 8),
                                           static_cast<uint8_t>(offset & 0xFF),
                                           static_cast<uint8_t>(offset >> 8),
                                           static_cast<uint8_t>(data.size() & 0xFF),
                                           static_cast<uint8_t>(data.size() >> 8)};
    std::vector<uint8_t> image(header.size() + data.size());
    std::copy(data.begin(), data.end(), std::copy(header.begin(), header.end(), image.begin()));
    return image;
}

}  // namespace

std::vector<CompanionFile> buildCompanionSet(const std::vector<Product>& products, SlotCoding coding) {
    using namespace companion;
    std::vector<CompanionFile> files;
    std::vector<uint8_t> database;
    for (const Product& product : products) {
        const std::vector<uint8_t> record = recordFor(product);
        database.insert(database.end(), record.begin(), record.end());
    }
    files.push_back({std::string(productFileName), std::move(database)});

    for (int file = 0; file < 3; ++file) {
        std::vector<uint8_t> data;
        data.reserve(slotsPerIndexFile * slotBytes);
        // k counts slots across the three files, so file 1 begins at slot slotsPerIndexFile.
        for (int k = file * slotsPerIndexFile; k < (file + 1) * slotsPerIndexFile; ++k) {
            std::string_view code;
            // Slot k belongs to products[k - 1]; slot 0 and the slots past the last product stay
            // free. A list longer than 3 * slotsPerIndexFile - 1 would get records without slots,
            // so the caller has to keep below that.
            if (k >= 1 && static_cast<size_t>(k) <= products.size()) code = products[k - 1].code;
            const std::array<uint8_t, 16> slot = slotFor(code, coding);
            data.insert(data.end(), slot.begin(), slot.end());
        }
        files.push_back({std::string(indexFileNames[file]), memoryImage(indexSegments[file], 0, data)});
    }
    const auto side = sideRoutineImage();
    const auto search = searchRoutineImage(coding);
    files.push_back({std::string(sideRoutineFileName), {side.begin(), side.end()}});
    files.push_back({std::string(searchRoutineFileName), {search.begin(), search.end()}});
    return files;
}

}  // namespace tav::mkdb
