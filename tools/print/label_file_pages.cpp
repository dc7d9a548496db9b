/*
 * Wraps a 1-bit page bitmap as a PDF image object and draws such an image over a whole page. The
 * two steps are separate so that several pages can show one image by its object number.
 */
#include "tools/print/label_file_pages.h"

namespace tav::print {

namespace {

// The page's rows of bytes, as the page holds them (1 = black).
std::string rowBytes(const labelpage::PageBitmap& page) {
    std::string out;
    out.reserve(static_cast<size_t>(page.height()) * page.bytesPerLine());
    for (int y = 0; y < page.height(); ++y) {
        const uint8_t* row = page.row(y);
        out.append(reinterpret_cast<const char*>(row), static_cast<size_t>(page.bytesPerLine()));
    }
    return out;
}

}  // namespace

size_t pdfImageOfPage(pdf::PdfObjects& pdf, const labelpage::PageBitmap& page) {
    const size_t image = pdf.beginObject();
    // The page holds 1 for black, while DeviceGray takes 0 as black; /Decode [1 0] swaps them
    // without touching the bytes.
    pdf.stream(image,
               "/Type /XObject /Subtype /Image /Width " + std::to_string(page.width()) + " /Height " +
                   std::to_string(page.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] ",
               rowBytes(page));
    return image;
}

void pdfPageOfImage(pdf::PdfObjects& pdf, size_t image, double widthPoints, double heightPoints) {
    std::string content = "q ";
    // An image fills a unit square, so the matrix scales it: 288 by 432 points for 4 x 6 inches.
    pdf::numbers(content, {widthPoints, 0, 0, heightPoints, 0, 0});
    content += "cm /Im Do Q\n";
    pdf.page(widthPoints, heightPoints, content, "/XObject << /Im " + pdf::ref(image) + " >>");
}

}  // namespace tav::print
