#pragma once
// Reading Code 39 symbols with the zbar library.  zbar brings some twenty
// libraries with it (camera, X11, D-Bus), whose loading would double the
// start-up of every run, so it is loaded only when a symbol is checked.
#include <string>
#include <vector>

namespace tav::preview {

// Code 39 symbols zbar finds in an 8-bit grey image (0 = black), left to
// right.  Raises PreviewError if the library cannot be loaded.
std::vector<std::string> decodeCode39(const unsigned char* pixels, int width, int height);

}  // namespace tav::preview
