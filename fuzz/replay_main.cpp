// Runs a fuzz target over files and directories of inputs, without libFuzzer:
// the committed corpora (fuzz/corpus/) are replayed this way by ctest in
// every build. Each file is named before it runs, so a failing input shows
// in the output. A path that does not exist,
// or a directory without a single input, is an error: a corpus that went
// missing must not pass as replayed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool replay(const fs::path& file) {
    std::printf("%s\n", file.c_str());
    std::fflush(stdout);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

// The regular files below a directory, in name order.
std::vector<fs::path> inputsIn(const fs::path& directory) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", argv[0]);
        return 2;
    }
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            const std::vector<fs::path> files = inputsIn(path);
            if (files.empty()) {
                std::fprintf(stderr, "%s: the corpus directory holds no inputs\n", argv[i]);
                return 1;
            }
            for (const auto& file : files) {
                if (!replay(file)) return 1;
                ++count;
            }
        } else if (fs::is_regular_file(path, error)) {
            if (!replay(path)) return 1;
            ++count;
        } else {
            std::fprintf(stderr, "%s: no such file or directory\n", argv[i]);
            return 1;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return 0;
}
