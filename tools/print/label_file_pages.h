#pragma once
// The encodings of a 1-bit page (1 = black) tavomire-print writes to files:
// a PNG image of one bit a pixel with its resolution recorded, and a PDF
// page object that shows it at the paper's size.
#include <cstdint>
#include <string>

#include "platform/label_page/page_bitmap.h"
#include "tools/pdf/pdf_objects.h"

namespace tav::print {

std::string pngOfPage(const labelpage::PageBitmap& page, int dotsPerInch);

// The page as an image object of `pdf`; its number.
size_t pdfImageOfPage(pdf::PdfObjects& pdf, const labelpage::PageBitmap& page);
// A page of `widthPoints` x `heightPoints` filled by the image object.
void pdfPageOfImage(pdf::PdfObjects& pdf, size_t image, double widthPoints, double heightPoints);

}  // namespace tav::print
