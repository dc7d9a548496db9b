#pragma once
// The PDF encoding of a 1-bit page (1 = black) tavomire-print writes to
// files: an image object, and a page object that shows it at the paper's
// size. Its PNG pages are the preview's (tools/preview/page_bitmap_png.h).
#include <cstdint>
#include <string>

#include "platform/label_page/page_bitmap.h"
#include "tools/pdf/pdf_objects.h"

namespace tav::print {

// The page as an image object of `pdf`; its number.
size_t pdfImageOfPage(pdf::PdfObjects& pdf, const labelpage::PageBitmap& page);
// A page of `widthPoints` x `heightPoints` filled by the image object.
void pdfPageOfImage(pdf::PdfObjects& pdf, size_t image, double widthPoints, double heightPoints);

}  // namespace tav::print
