/*
 * Writes a PDF front to back through a callback and counts the bytes handed over, so nothing
 * already written is revisited. begin() and beginObject() note that count as an object's offset,
 * which holds only if the object's own bytes come next. page() adds a content stream and the page
 * naming it; finish(), which must come last, turns the gathered pages and offsets into the page
 * tree and the cross-reference table.
 */
#include "tools/pdf/pdf_objects.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tav::pdf {

void number(std::string& out, double value) {
    char text[32];
    // A value such as -0.001 rounds to negative zero, which equals 0 and is replaced by 0.0 below,
    // so no "-0" is written.
    const double rounded = std::round(value * 100) / 100;
    auto [end, error] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded);
    if (error != std::errc()) end = text + std::snprintf(text, sizeof text, "%.2f", rounded);
    out.append(text, end);
}

void numbers(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        number(out, v);
        out += ' ';
    }
}

std::string ref(size_t object) { return std::to_string(object) + " 0 R"; }

PdfObjects::PdfObjects(std::function<void(std::string_view)> write) : write_(std::move(write)) {
    // Takes numbers 1 and 2 at once: the first object begun gets 3, and pages can name their
    // parent before the tree is written.
    offsets_.resize(pageTreeObject);
    this->write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void PdfObjects::write(std::string_view bytes) {
    write_(bytes);
    written_ += bytes.size();
}

size_t PdfObjects::reserve() {
    offsets_.push_back(0);
    return offsets_.size();
}

void PdfObjects::begin(size_t object) { offsets_.at(object - 1) = written_; }

size_t PdfObjects::beginObject() {
    offsets_.push_back(written_);
    return offsets_.size();
}

void PdfObjects::stream(size_t object, const std::string& header, const std::string& content) {
    // Packed before anything is written, since /Length stands ahead of the data; compressBound()
    // gives the worst case and compress2() puts the true length in size.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), Z_BEST_SPEED) != Z_OK) {
        throw std::runtime_error("cannot compress a PDF stream");
    }
    packed.resize(size);
    write(std::to_string(object) + " 0 obj\n<< " + header + "/Length " + std::to_string(size) +
          " /Filter /FlateDecode >>\nstream\n");
    write(packed);
    write("\nendstream\nendobj\n");
}

void PdfObjects::page(double widthPoints, double heightPoints, const std::string& content,
                      const std::string& resources) {
    const size_t contents = beginObject();
    stream(contents, "", content);
    const size_t object = beginObject();
    std::string dict =
        std::to_string(object) + " 0 obj\n<< /Type /Page /Parent " + ref(pageTreeObject) + " /MediaBox [0 0 ";
    numbers(dict, {widthPoints, heightPoints});
    dict += "] /Contents " + ref(contents) + " /Resources << " + resources + " >> >>\nendobj\n";
    write(dict);
    pages_.push_back(object);
}

void PdfObjects::finish(std::string_view creator) {
    begin(pageTreeObject);
    std::string tree = std::to_string(pageTreeObject) + " 0 obj\n<< /Type /Pages /Kids [";
    for (size_t page : pages_) tree += ref(page) + " ";
    tree += "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n";
    write(tree);
    begin(catalogObject);
    write(std::to_string(catalogObject) + " 0 obj\n<< /Type /Catalog /Pages " + ref(pageTreeObject) + " >>\nendobj\n");
    const size_t info = beginObject();
    write(std::to_string(info) + " 0 obj\n<< /Creator (" + std::string(creator) + ") >>\nendobj\n");
    // Taken before the table goes out, as startxref must give the table's first byte.
    const uint64_t xref = written_;
    // The count includes object 0, the head of the free list: a file of one page and no extra
    // objects has five, so "0 6".
    std::string table = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (uint64_t offset : offsets_) {
        char entry[24];
        // A reader finds entries by position, so each must be exactly 20 bytes; the blank before
        // the line feed makes up the length.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " + ref(catalogObject) + " /Info " +
             ref(info) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    write(table);
}

}  // namespace tav::pdf
