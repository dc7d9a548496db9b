#include "platform/linux/label_font_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tav {

FontBytes readLabelFont(const std::string& path) {
    FontBytes font;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        font.problem = "the label font " + path + " cannot be read: " + std::strerror(errno) +
                       " (it comes with the Debian package fonts-dejavu-core)";
        return font;
    }
    // In large reads into the buffer grown as it fills: a byte at a time
    // through a stream iterator took longer than the label it serves.
    constexpr size_t piece = 256 * 1024;
    size_t have = 0;
    while (in) {
        font.bytes.resize(have + piece);
        in.read(reinterpret_cast<char*>(font.bytes.data() + have), static_cast<std::streamsize>(piece));
        have += static_cast<size_t>(in.gcount());
    }
    font.bytes.resize(have);
    if (in.bad()) {
        font.bytes.clear();
        font.problem = "the label font " + path + " cannot be read";
    }
    return font;
}

}  // namespace tav
