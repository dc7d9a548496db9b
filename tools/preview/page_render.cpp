#include "tools/preview/page_render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Dots are gathered into one path and filled in batches: the union of
// overlapping dots is then filled once, as ink on paper.
constexpr int kDotsPerFill = 4096;

void drawDots(cairo_t* cr, const Paper& paper, const SheetSettings& sheet, const PageSpan& page) {
  const double radius = sheet.dotDiameter * kUnitsPerInch / 2;
  const double left = (sheet.deskMargin + sheet.leftMargin) * kUnitsPerInch;
  const double top = (sheet.deskMargin + sheet.topMargin) * kUnitsPerInch - page.originY;
  const auto& runs = paper.runs();
  const double firstLine = page.inkFrom - (kHeadPins - 1) * kPinPitchUnits - radius;
  auto it = std::lower_bound(runs.begin(), runs.end(), firstLine,
                             [](const DotRun& run, double y) { return run.y < y; });

  cairo_save(cr);
  cairo_scale(cr, 1.0 / kUnitsPerInch, 1.0 / kUnitsPerInch);
  cairo_translate(cr, left, top);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_new_path(cr);
  int pending = 0;
  for (; it != runs.end() && static_cast<double>(it->y) - radius < page.inkTo; ++it) {
    const DotRun& run = *it;
    if (inkBottom(run, radius) <= page.inkFrom || inkTop(run, radius) >= page.inkTo) continue;
    for (std::int32_t i = 0; i < run.count; ++i) {
      const double x = static_cast<double>(run.x + i * static_cast<std::int64_t>(run.pitch));
      for (int pin = 1; pin <= kHeadPins; ++pin) {
        if (!(run.pins & pinBit(pin))) continue;
        const double y = static_cast<double>(run.y + (pin - 1) * kPinPitchUnits);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, radius, 0, kTwoPi);
        if (++pending == kDotsPerFill) {
          cairo_fill(cr);
          pending = 0;
        }
      }
    }
  }
  if (pending > 0) cairo_fill(cr);
  cairo_restore(cr);
}

// Writes cairo's output to a stdio file, keeping the first errno.
struct FileSink {
  std::FILE* file = nullptr;
  int error = 0;

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<FileSink*>(closure);
    if (sink->error == 0 && std::fwrite(data, 1, length, sink->file) != length) {
      sink->error = errno != 0 ? errno : EIO;
    }
    return sink->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }
};

class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {
    errno = 0;
    sink_.file = std::fopen(path_.c_str(), "wb");
    if (sink_.file == nullptr) fail(errno);
  }
  ~OutputFile() {
    if (sink_.file != nullptr) {
      std::fclose(sink_.file);
      std::remove(path_.c_str());
    }
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  FileSink* sink() { return &sink_; }

  // Closes the file; any failure so far removes it and raises PreviewError.
  void finish(cairo_status_t status) {
    int error = sink_.error;
    if (error == 0 && status != CAIRO_STATUS_SUCCESS) {
      throw PreviewError("cannot write " + path_ + ": " + cairo_status_to_string(status));
    }
    std::FILE* file = sink_.file;
    sink_.file = nullptr;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error != 0) {
      std::remove(path_.c_str());
      fail(error);
    }
  }

 private:
  [[noreturn]] void fail(int error) {
    throw PreviewError("cannot write " + path_ + ": " + std::strerror(error));
  }

  std::string path_;
  FileSink sink_;
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

int pixels(double inches, double dpi) { return static_cast<int>(std::ceil(inches * dpi - 1e-9)); }

}  // namespace

void drawPage(cairo_t* cr, const Paper& paper, const SheetSettings& sheet, const Canvas& canvas,
              const PageSpan& page) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.78, 0.78, 0.78);
  cairo_paint(cr);
  cairo_rectangle(cr, sheet.deskMargin, sheet.deskMargin, sheet.paperWidth, sheet.pageLength);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 1.0 / 150);
  cairo_stroke(cr);
  // The paper ends at the page's top and bottom; to the right, dots past
  // the paper's edge are drawn on the desk.
  cairo_rectangle(cr, 0, sheet.deskMargin, canvas.width, sheet.pageLength);
  cairo_clip(cr);
  drawDots(cr, paper, sheet, page);
  cairo_restore(cr);
}

std::vector<std::string> pngPageNames(const std::string& output, std::size_t pageCount) {
  if (pageCount <= 1) return {output};
  const std::size_t slash = output.find_last_of('/');
  std::size_t dot = output.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = output.size();
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= pageCount; ++i) {
    names.push_back(output.substr(0, dot) + "-" + std::to_string(i) + output.substr(dot));
  }
  return names;
}

std::vector<std::string> writePng(const Paper& paper, const SheetSettings& sheet, double dpi,
                                  const std::string& output) {
  const std::vector<PageSpan> pages = paginate(paper, sheet);
  const Canvas canvas = canvasFor(paper, sheet);
  const int width = pixels(canvas.width, dpi);
  const int height = pixels(canvas.height, dpi);
  if (width > kMaxImageSide || height > kMaxImageSide) {
    throw PreviewError("a page would be " + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels at this resolution, more than " +
                       std::to_string(kMaxImageSide) +
                       " on a side; choose a lower --dpi or write a PDF");
  }
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                     &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw PreviewError(std::string("cannot make a page image: ") +
                       cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  const std::vector<std::string> names = pngPageNames(output, pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    OutputFile file(names[i]);
    {
      ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
      cairo_scale(cr.get(), dpi, dpi);
      drawPage(cr.get(), paper, sheet, canvas, pages[i]);
    }
    cairo_surface_flush(surface.get());
    file.finish(cairo_surface_write_to_png_stream(surface.get(), &FileSink::write, file.sink()));
  }
  return names;
}

void writePdf(const Paper& paper, const SheetSettings& sheet, const std::string& output) {
  const std::vector<PageSpan> pages = paginate(paper, sheet);
  const Canvas canvas = canvasFor(paper, sheet);
  OutputFile file(output);
  cairo_status_t status;
  {
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(&FileSink::write, file.sink(),
                                                           canvas.width * 72, canvas.height * 72),
                       &cairo_surface_destroy);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "tavomire-preview");
    {
      ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
      cairo_scale(cr.get(), 72, 72);
      for (const PageSpan& page : pages) {
        drawPage(cr.get(), paper, sheet, canvas, page);
        cairo_show_page(cr.get());
      }
    }
    cairo_surface_finish(surface.get());
    status = cairo_surface_status(surface.get());
  }
  file.finish(status);
}

GreyImage rasterizeRegion(const Paper& paper, const SheetSettings& sheet, const PageSpan& page,
                          const Region& region, double dpi) {
  GreyImage image;
  image.width = std::min(pixels(region.width, dpi), kMaxImageSide);
  image.height = std::min(pixels(region.height, dpi), kMaxImageSide);
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height),
                     &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw PreviewError("cannot make an image to check a bar code");
  }
  {
    ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), dpi, dpi);
    cairo_translate(cr.get(), -region.x, -region.y);
    drawDots(cr.get(), paper, sheet, page);
  }
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int row = 0; row < image.height; ++row) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + row * stride);
    for (int col = 0; col < image.width; ++col) {
      image.pixels[static_cast<std::size_t>(row) * image.width + col] =
          static_cast<std::uint8_t>((line[col] >> 8) & 0xFF);
    }
  }
  return image;
}

}  // namespace tav::preview
