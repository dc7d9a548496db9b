#include "platform/linux/label_font_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tav {

FontBytes readLabelFont(const std::string& path) {
    FontBytes font;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        font.problem = "the label font " + path + " cannot be read: " + std::strerror(errno) +
                       " (it comes with the Debian package fonts-dejavu-core)";
        return font;
    }
    font.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        font.bytes.clear();
        font.problem = "the label font " + path + " cannot be read";
    }
    return font;
}

}  // namespace tav
