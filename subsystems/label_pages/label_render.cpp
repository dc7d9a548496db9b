/*
 * Makes a label's page in three steps, layout, drawing and reading the drawn dots back, and hands
 * the page out only when the last succeeds.
 */
#include "subsystems/label_pages/label_render.h"

namespace tav::labelpages {

RenderedLabel renderLabel(const labellayout::LabelRequest& request, const labellayout::LabelStock& stock,
                          const labeltype::TypeFace& face) {
    RenderedLabel rendered;
    labellayout::LayoutResult laid = labellayout::layoutLabel(request, stock, face);
    if (!laid.laidOut) {
        rendered.refusal = laid.refusal;
        return rendered;
    }
    // Stored before the check, so that a label refused by it still brings its layout and notes.
    rendered.layout = std::move(laid.layout);
    labelpage::PageBitmap page = drawLabelPage(rendered.layout, face);
    const PageCheck check =
        checkLabelPage(page, rendered.layout.code, rendered.layout.symbology, symbolAreaOnPage(rendered.layout));
    if (!check.readsBack) {
        rendered.refusal = check.refusal;
        return rendered;
    }
    rendered.page.emplace(std::move(page));
    return rendered;
}

}  // namespace tav::labelpages
