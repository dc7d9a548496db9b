/*
 * Draws the pages that paginate cuts from the paper: as PNG files, as one PDF, or as a grey image
 * of a region of one page. These paths share forEachDot, which picks the runs of a page and gives
 * their dot centres in canvas inches. The PDF strokes the dots as vectors; the other two stamp
 * them straight into the pixels of an A8 surface. Files go through OutputFile, which removes its
 * file unless finish is reached and succeeds.
 */
#include "tools/preview/page_render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/preview/dot_stamp.h"
#include "tools/preview/preview_error.h"

namespace tav::preview {
namespace {

// Calls dot(x, y) with the centre of every dot of the page, in inches from
// the canvas's top left corner.
template <class DotFn>
void forEachDot(const Paper& paper, const SheetSettings& sheet, const PageSpan& page, DotFn&& dot) {
    const double radius = sheet.dotDiameter * kUnitsPerInch / 2;
    const double left = sheet.deskMargin + sheet.leftMargin;
    // Moves stream line originY to topMargin below the top edge of the paper.
    const double top = sheet.deskMargin + sheet.topMargin - page.originY / kUnitsPerInch;
    const auto& runs = paper.runs();
    // A run's y is the line of pin 1, and its ink can reach down to the last pin plus a radius.
    // The search therefore starts that far above inkFrom; the binary search needs the runs ordered
    // by y.
    const double firstLine = page.inkFrom - (kHeadPins - 1) * kPinPitchUnits - radius;
    auto it =
        std::lower_bound(runs.begin(), runs.end(), firstLine, [](const DotRun& run, double y) { return run.y < y; });
    // Once pin 1 of a run lies wholly below inkTo, so does the rest of it and of the runs after
    // it.
    for (; it != runs.end() && static_cast<double>(it->y) - radius < page.inkTo; ++it) {
        const DotRun& run = *it;
        // The equal cases matter: a block moved to the next page has its top exactly at this
        // page's inkTo and must not show here. A run that crosses a cut passes the test on both
        // pages and gives all its dots to both, so the callers limit the drawing to the paper's
        // rows.
        if (inkBottom(run, radius) <= page.inkFrom || inkTop(run, radius) >= page.inkTo) continue;
        for (std::int32_t i = 0; i < run.count; ++i) {
            const double x =
                left + static_cast<double>(run.x + i * static_cast<std::int64_t>(run.pitch)) / kUnitsPerInch;
            for (int pin = 1; pin <= kHeadPins; ++pin) {
                if (run.pins & pinBit(pin)) {
                    dot(x, top + static_cast<double>(run.y + (pin - 1) * kPinPitchUnits) / kUnitsPerInch);
                }
            }
        }
    }
}

// On an alpha-only surface the alpha is the grey level (1 = white), which
// cairo writes to PNG as an 8-bit grey image.
void setGrey(cairo_t* cr, double level) {
    if (cairo_surface_get_content(cairo_get_target(cr)) == CAIRO_CONTENT_ALPHA) {
        // SOURCE replaces the alpha, where OVER would add to it: grey 0.3 over white would give
        // 0.3 + 1 x 0.7 = 1, and the paper's edge would vanish.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, level);
    } else {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, level, level, level);
    }
}

// The desk, the paper and its edge, in a user space of canvas inches.
void drawSheet(cairo_t* cr, const SheetSettings& sheet) {
    cairo_save(cr);
    setGrey(cr, 0.78);
    cairo_paint(cr);
    cairo_rectangle(cr, sheet.deskMargin, sheet.deskMargin, sheet.paperWidth, sheet.pageLength);
    setGrey(cr, 1);
    // The path is kept for the stroke of the edge.
    cairo_fill_preserve(cr);
    setGrey(cr, 0.3);
    // In inches, so one pixel wide at 150 dpi, half of it on either side of the paper's edge.
    cairo_set_line_width(cr, 1.0 / 150);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Vector dots: each a zero-length stroke with round caps, which PDF and
// cairo both draw as a filled circle of the line width.
void strokeDots(cairo_t* cr, const Paper& paper, const SheetSettings& sheet, const PageSpan& page) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, sheet.dotDiameter);
    cairo_new_path(cr);
    int pending = 0;
    forEachDot(paper, sheet, page, [&](double x, double y) {
        cairo_move_to(cr, x, y);
        // Closing the path right after the move makes the zero-length piece that the round caps
        // turn into a dot.
        cairo_close_path(cr);
        // Stroking in batches bounds the size of the path, and opaque black hides where batches
        // overlap. 10000 dots make two batches of 4096 and leave 1808 for the stroke after the
        // loop.
        if (++pending == 4096) {
            cairo_stroke(cr);
            pending = 0;
        }
    });
    if (pending > 0) cairo_stroke(cr);
    cairo_restore(cr);
}

// Building a stamp takes a few dozen cairo fills; pages and symbols of one
// run share it.
const DotStamp& stampFor(double diameterPixels) {
    // One stamp is kept per thread, so no lock is needed. The returned reference holds until the
    // same thread asks for another diameter.
    static thread_local std::unique_ptr<DotStamp> stamp;
    static thread_local double diameter = 0;
    if (!stamp || diameter != diameterPixels) {
        stamp = std::make_unique<DotStamp>(diameterPixels);
        // Set only after the stamp is built: if building throws, the old stamp and its diameter
        // still match.
        diameter = diameterPixels;
    }
    return *stamp;
}

// Raster dots on an A8 surface whose pixel (0, 0) is at canvas inches
// (originX, originY); only rows [firstRow, endRow) receive ink.
void stampDots(cairo_surface_t* surface, double dpi, double originX, double originY, int firstRow, int endRow,
               const Paper& paper, const SheetSettings& sheet, const PageSpan& page) {
    // Cairo must finish its pending drawing before the pixels are changed directly, and must be
    // told afterwards, by cairo_surface_mark_dirty, that they changed.
    cairo_surface_flush(surface);
    std::uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    // The diameter in pixels: 1/72 inch at 144 dpi is 2.
    const DotStamp& stamp = stampFor(sheet.dotDiameter * dpi);
    forEachDot(paper, sheet, page, [&](double x, double y) {
        stamp.stamp(data, stride, width, firstRow, endRow, (x - originX) * dpi, (y - originY) * dpi);
    });
    cairo_surface_mark_dirty(surface);
}

// Writes cairo's output to a stdio file, keeping the first errno.
struct FileSink {
    std::FILE* file = nullptr;
    int error = 0;

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<FileSink*>(closure);
        // After the first failure nothing more is written, and the error status tells cairo to
        // stop.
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
    // Reached with the file still open when finish was not called or raised cairo's error, so the
    // partial file goes.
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
        // An error of the sink is reported below instead, as its errno says more than cairo's
        // general write error. This throw leaves the file open for the destructor to close and
        // remove.
        if (error == 0 && status != CAIRO_STATUS_SUCCESS) {
            throw PreviewError("cannot write " + path_ + ": " + cairo_status_to_string(status));
        }
        std::FILE* file = sink_.file;
        // From here on the destructor does nothing, so a failed close must remove the file itself.
        sink_.file = nullptr;
        if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
        if (error != 0) {
            std::remove(path_.c_str());
            fail(error);
        }
    }

private:
    [[noreturn]] void fail(int error) { throw PreviewError("cannot write " + path_ + ": " + std::strerror(error)); }

    std::string path_;
    FileSink sink_;
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using ContextPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// The small allowance keeps rounding noise from adding a pixel: 600.0000000001 gives 600, not 601.
int pixels(double inches, double dpi) { return static_cast<int>(std::ceil(inches * dpi - 1e-9)); }

}  // namespace

std::vector<std::string> pngPageNames(const std::string& output, std::size_t pageCount) {
    if (pageCount <= 1) return {output};
    const std::size_t slash = output.find_last_of('/');
    std::size_t dot = output.find_last_of('.');
    // A dot in a directory name starts no extension: for two pages, "label.png" gives
    // "label-1.png" and "label-2.png", but "out.d/label" gives "out.d/label-1" and
    // "out.d/label-2".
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
    // Checked before the surface is made, so the message can name the size and a way out.
    if (width > kMaxImageSide || height > kMaxImageSide) {
        throw PreviewError("a page would be " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels at this resolution, more than " + std::to_string(kMaxImageSide) +
                           " on a side; choose a lower --dpi or write a PDF");
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw PreviewError(std::string("cannot make a page image: ") +
                           cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    // Ink stays on the paper at its top and bottom; past its right edge it is
    // drawn on the desk.
    const int paperTop = static_cast<int>(std::lround(sheet.deskMargin * dpi));
    // The first row below the paper: with a desk margin of 0.5 and a page of 11 inches, 100 dpi
    // gives rows 50 to 1149.
    const int paperEnd = static_cast<int>(std::lround((sheet.deskMargin + sheet.pageLength) * dpi));
    const std::vector<std::string> names = pngPageNames(output, pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Each page has its own file, so when a later page fails the pages already finished stay.
        OutputFile file(names[i]);
        {
            ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
            cairo_scale(cr.get(), dpi, dpi);
            // The desk is painted over the whole surface, which clears the page before; one
            // surface serves them all. The context is released before the dots are stamped into
            // the pixels.
            drawSheet(cr.get(), sheet);
        }
        stampDots(surface.get(), dpi, 0, 0, paperTop, paperEnd, paper, sheet, pages[i]);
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
        // PDF surfaces are measured in points, 72 to the inch; the scale below lets the drawing
        // code go on working in inches.
        SurfacePtr surface(
            cairo_pdf_surface_create_for_stream(&FileSink::write, file.sink(), canvas.width * 72, canvas.height * 72),
            &cairo_surface_destroy);
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "tavomire-preview");
        {
            ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
            cairo_scale(cr.get(), 72, 72);
            for (const PageSpan& page : pages) {
                drawSheet(cr.get(), sheet);
                cairo_save(cr.get());
                // Cuts the ink at the paper's top and bottom but leaves the full canvas width, as
                // the PNG does with its rows. The restore lifts the clip before the next desk is
                // drawn.
                cairo_rectangle(cr.get(), 0, sheet.deskMargin, canvas.width, sheet.pageLength);
                cairo_clip(cr.get());
                strokeDots(cr.get(), paper, sheet, page);
                cairo_restore(cr.get());
                cairo_show_page(cr.get());
            }
        }
        // Finishing writes the rest of the PDF through the sink, so the status is read only
        // afterwards, and the file has to outlive the surface.
        cairo_surface_finish(surface.get());
        status = cairo_surface_status(surface.get());
    }
    file.finish(status);
}

GreyImage rasterizeRegion(const Paper& paper, const SheetSettings& sheet, const PageSpan& page, const Region& region,
                          double dpi) {
    GreyImage image;
    // At least one pixel a side; a region too large for the limit is cut off at its right or
    // bottom, not scaled down.
    image.width = std::clamp(pixels(region.width, dpi), 1, kMaxImageSide);
    image.height = std::clamp(pixels(region.height, dpi), 1, kMaxImageSide);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, image.width, image.height), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw PreviewError("cannot make an image to check a bar code");
    }
    {
        ContextPtr cr(cairo_create(surface.get()), &cairo_destroy);
        // Plain white, without desk or paper edge, so the dots are the only dark marks in the
        // image.
        setGrey(cr.get(), 1);
        cairo_paint(cr.get());
    }
    // The region's corner becomes pixel (0, 0), and the whole height may take ink.
    stampDots(surface.get(), dpi, region.x, region.y, 0, image.height, paper, sheet, page);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int row = 0; row < image.height; ++row) {
        // Rows are copied one by one because cairo may pad them: a width of 90 in a stride of 92
        // leaves 2 bytes to skip.
        std::copy_n(data + static_cast<std::ptrdiff_t>(row) * stride, image.width,
                    image.pixels.begin() + static_cast<std::ptrdiff_t>(row) * image.width);
    }
    return image;
}

}  // namespace tav::preview
