// A printer's attributes, as any printer may answer Get-Printer-Attributes:
// the IPP message read by the client library, then what it says the printer
// takes (its media names, resolutions and media collections) and the
// choices made from it.
//
// Input: a flags byte (bit 0: the answer of a CUPS queue), then the IPP
// message as the printer sends it. Every choice is one the printer named:
// the ready or default media, a resolution of its lists, every media named;
// pages at the choice are either within the bounds they are drawn at or
// refused in words.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "platform/linux/printer/cups_library.h"
#include "platform/linux/printer/printer_attributes.h"
#include "platform/linux/printer/printer_capabilities.h"

namespace {

using namespace tav;

struct Message {
    const uint8_t* data;
    size_t size;
    size_t at;
};

ssize_t readMessage(void* context, ipp_uchar_t* buffer, size_t bytes) {
    auto* message = static_cast<Message*>(context);
    const size_t n = std::min(bytes, message->size - message->at);
    std::memcpy(buffer, message->data + message->at, n);
    message->at += n;
    return static_cast<ssize_t>(n);
}

bool within(long value, long low, long high) { return value >= low && value <= high; }

void checkChoices(const PrinterCapabilities& printer) {
    for (const auto* list : {&printer.mediaReady, &printer.mediaKnown})
        for (const labelpage::PageMedia& m : *list) FUZZ_CHECK(!m.name.empty());
    const MediaChoice media = chosenMedia(printer, "");
    if (media.media) {
        FUZZ_CHECK(printer.mediaReady.empty() ? media.media->name == printer.mediaDefault->name
                                              : media.media->name == printer.mediaReady.front().name);
    } else {
        FUZZ_CHECK(!media.cause.empty());
    }
    const auto resolution = chosenResolution(printer);
    if (resolution) {
        const auto& listed = printer.rasterResolutions;
        FUZZ_CHECK(std::find(listed.begin(), listed.end(), *resolution) != listed.end() ||
                   resolution == printer.defaultResolution);
    }
    if (media.media && resolution && !renderingRefusal(*media.media, *resolution)) {
        FUZZ_CHECK(within(resolution->x, minDpi, maxDpi) && within(resolution->y, minDpi, maxDpi));
        FUZZ_CHECK(within(media.media->width, minMediaSide, maxMediaSide));
        FUZZ_CHECK(within(media.media->height, minMediaSide, maxMediaSide));
    }
    if (const auto cause = stateCause(printer)) FUZZ_CHECK(!cause->empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CupsLibrary& cups = loadCupsLibrary("fuzz");
    const bool cupsQueue = size > 0 && (data[0] & 1) != 0;
    Message message{data, size, size > 0 ? size_t{1} : size_t{0}};
    ipp_t* answer = cups.ippNew();
    ipp_state_t state = IPP_STATE_IDLE;
    do {
        state = cups.ippReadIO(&message, readMessage, 1, nullptr, answer);
    } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
    // The session reads attributes only from an answer that arrived whole.
    if (state == IPP_STATE_DATA) checkChoices(capabilitiesOfAnswer(cups, answer, cupsQueue));
    cups.ippDelete(answer);
    return 0;
}
