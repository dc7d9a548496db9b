#pragma once
// Failures of the preview tool: bad input, unusable output, bad options.
#include <stdexcept>
#include <string>

namespace tav::preview {

class PreviewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tav::preview
