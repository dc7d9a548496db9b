#pragma once
// Failures of the preview tool: bad input, unusable output, bad options.
#include <stdexcept>
#include <string>

namespace tav::preview {

class PreviewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input the preview cannot take: a file it cannot open, a stream the
// printer could not follow (exit status 2, as a bad command line).
class InputError : public PreviewError {
public:
    using PreviewError::PreviewError;
};

}  // namespace tav::preview
