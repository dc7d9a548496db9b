#pragma once
// The frame of a PDF file both tools write (the preview's pages, the
// rendered label pages of tavomire-print): numbered objects, compressed
// streams, the page tree, the catalog and the cross-reference table. What
// is on a page is the caller's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tav::pdf {

// A number with at most two decimals, as PDF writes them; numbers() adds a
// blank after each.
void number(std::string& out, double value);
void numbers(std::string& out, std::initializer_list<double> values);
// "N 0 R".
std::string ref(size_t object);

class PdfObjects {
public:
    // Writes the header through `write`, which raises its own error when the
    // bytes cannot be written.
    explicit PdfObjects(std::function<void(std::string_view)> write);

    void write(std::string_view bytes);
    uint64_t written() const { return written_; }

    // A number for an object written later (with begin()); the catalog and
    // the page tree have theirs already.
    size_t reserve();
    void begin(size_t object);  // the object starts at the next byte
    size_t beginObject();       // a new object starting at the next byte
    // A whole stream object: `header` entries, then the content deflated.
    void stream(size_t object, const std::string& header, const std::string& content);

    // A page object: its size in points, its content stream and its resources.
    void page(double widthPoints, double heightPoints, const std::string& content, const std::string& resources);

    // The page tree, the catalog, the document information (its creator) and
    // the cross-reference table.
    void finish(std::string_view creator);

    static constexpr size_t catalogObject = 1, pageTreeObject = 2;

private:
    std::function<void(std::string_view)> write_;
    uint64_t written_ = 0;
    std::vector<uint64_t> offsets_;  // of objects 1, 2, ...
    std::vector<size_t> pages_;      // their page objects
};

}  // namespace tav::pdf
