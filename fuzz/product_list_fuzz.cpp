// The sample-set tool's product list (CSV) of any content, and the round trip
// of an accepted list through the companion files it writes.
//
// Reading must end in products or a ProductListError with one message a
// line, printable ASCII only, at most 20 problems and the line that tells
// what was not checked; the list read in pieces of one byte reads the same.
// Accepted products must hold what the list's rules promise; the set
// written for them must load as a product index, and record n must read back
// as product n.
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/headless/headless_platform.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_database.h"
#include "tools/mkdb/companion_set.h"
#include "tools/mkdb/product_list.h"

namespace {

using namespace tav;

void roundTrip(const std::vector<mkdb::Product>& products, companion::SlotCoding coding) {
    HeadlessFileSystem files;
    for (const mkdb::CompanionFile& file : mkdb::buildCompanionSet(products, coding))
        files.files[file.name] = file.bytes;
    RealModeMemory memory;
    loadProductIndex(files, 655359, memory);
    std::unique_ptr<RecordFile> database = files.openRecordFile(std::string(companion::productFileName));
    for (size_t n = 1; n <= products.size(); ++n) {
        const mkdb::Product& product = products[n - 1];
        const ProductRecord record = readProductRecord(*database, static_cast<uint32_t>(n));
        FUZZ_CHECK(record.exists());
        FUZZ_CHECK(record.recordDescription.substr(0, product.description.size()) == product.description);
        FUZZ_CHECK(record.recordDescription.find_first_not_of(' ', product.description.size()) == std::string::npos);
        const size_t spaces = record.recordPrice.find_first_not_of(' ');
        FUZZ_CHECK((spaces == std::string::npos ? "" : record.recordPrice.substr(spaces)) == product.priceCents);
    }
    FUZZ_CHECK(!readProductRecord(*database, static_cast<uint32_t>(products.size() + 1)).exists());
}

// The products, or the problems, as one text.
std::string outcome(mkdb::ProductListReader& reader) {
    std::string text;
    try {
        for (const mkdb::Product& p : reader.finish())
            text += p.code + '|' + p.description + '|' + p.priceCents + '|' + std::to_string(p.line) + '\n';
    } catch (const mkdb::ProductListError& e) {
        text = "problems\n" + std::string(e.what());
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    mkdb::ProductListReader whole, byByte;
    whole.feed(text);
    for (size_t i = 0; i < text.size() && byByte.wantsMore(); ++i) byByte.feed(text.substr(i, 1));
    FUZZ_CHECK(outcome(whole) == outcome(byByte));

    std::vector<mkdb::Product> products;
    try {
        products = mkdb::readProductList(text);
    } catch (const mkdb::ProductListError& e) {
        FUZZ_CHECK(!e.problems.empty() && e.problems.size() <= mkdb::mostProblems + 1);
        for (const std::string& line : e.problems) {
            FUZZ_CHECK(!line.empty());
            for (const char c : line) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        }
        return 0;
    }
    std::set<std::string> codes;
    for (const mkdb::Product& p : products) {
        FUZZ_CHECK(!p.code.empty() && p.code.size() <= 16);
        for (unsigned char c : p.code) FUZZ_CHECK(c >= 33 && c <= 126 && !(c >= 'a' && c <= 'z'));
        FUZZ_CHECK(codes.insert(p.code).second);
        FUZZ_CHECK(p.description.size() <= companion::descriptionWidth);
        FUZZ_CHECK(p.priceCents.size() <= companion::priceWidth);
        for (char c : p.priceCents) FUZZ_CHECK(c >= '0' && c <= '9');
    }
    FUZZ_CHECK(products.size() <= static_cast<size_t>(companion::maxProducts));
    if (!products.empty()) {
        roundTrip(products, companion::SlotCoding::plain);
        roundTrip(products, companion::SlotCoding::alternate);
    }
    return 0;
}
