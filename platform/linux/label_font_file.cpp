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
    // In one read of the file's size where it tells it (a byte at a time
    // through a stream iterator took longer than the label it serves), in
    // large pieces into a growing buffer where it does not.
    const std::streamoff size = in.rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    in.rdbuf()->pubseekpos(0, std::ios::in);
    constexpr size_t piece = 256 * 1024;
    size_t have = 0;
    while (in) {
        const size_t want = size > 0 && have == 0 ? static_cast<size_t>(size) + 1 : piece;
        font.bytes.resize(have + want);
        in.read(reinterpret_cast<char*>(font.bytes.data() + have), static_cast<std::streamsize>(want));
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
