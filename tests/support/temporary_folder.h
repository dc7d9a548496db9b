#pragma once
// A folder of the test's own under the temporary directory, made empty with a
// name no other test or run has, removed with what it holds when it goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace tav::test {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "tavomire-") {
        std::random_device seed;
        std::mt19937_64 pick(seed());
        const std::filesystem::path base = testing::TempDir();
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = base / (prefix + std::to_string(pick()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
        }
        if (path_.empty()) ADD_FAILURE() << "no folder could be made in " << base;
    }
    ~TemporaryFolder() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tav::test
