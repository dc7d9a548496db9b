/*
 * Names, checks and loads the companion files, then looks products up in them. The constructor
 * fills loaded_ once; each lookUp starts from a fresh copy of it in memory_, while the product
 * file stays open between calls.
 */
#include "tools/print/product_set.h"

#include "base/program_error.h"
#include "subsystems/posdb/companion_layout.h"
#include "subsystems/posdb/product_database.h"

namespace tav::print {

std::vector<std::string> ProductSet::neededFiles(uint32_t memoryTop) {
    using namespace companion;
    std::vector<std::string> names{std::string(productFileName)};
    const size_t indexFiles = memoryTop < threeIndexFilesMemoryTop ? 2 : 3;
    for (size_t i = 0; i < indexFiles; ++i) names.emplace_back(indexFileNames[i]);
    names.emplace_back(sideRoutineFileName);
    names.emplace_back(searchRoutineFileName);
    return names;
}

std::vector<std::string> ProductSet::missingFiles(FileSystem& files, uint32_t memoryTop) {
    std::vector<std::string> missing;
    for (const std::string& name : neededFiles(memoryTop)) {
        try {
            // Opened only to see whether that fails; the result is dropped at once.
            files.openForReading(name);
        } catch (const ProgramError& e) {
            // Other errors are passed on, so a file that exists but cannot be opened is not listed
            // as missing.
            if (e.errorNumber != err::fileNotFound) throw;
            missing.push_back(name);
        }
    }
    return missing;
}

ProductSet::ProductSet(FileSystem& files, uint32_t memoryTop, FarCaller& caller) : caller_(caller) {
    productFile_ = loadProductSet(files, memoryTop, loaded_, ProductFileUse::readOnly);
}

FoundProduct ProductSet::lookUp(std::string_view productCode) {
    memory_ = loaded_;
    return lookUpProduct(memory_, caller_, productFile_.get(), productCode);
}

}  // namespace tav::print
