#pragma once
// PWG raster (image/pwg-raster), the format IPP Everywhere printers and
// printer applications take: a sync word, then every page as a header of
// 1796 bytes (big-endian fields) and its rows, compressed. Pages here are
// black_1: one bit a dot, 1 = black ink.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/label_page/page_bitmap.h"
#include "platform/label_page/page_media.h"

namespace tav::labelpage {

inline constexpr size_t pwgHeaderBytes = 1796;

// The four bytes a PWG raster document begins with ("RaS2").
std::vector<uint8_t> pwgSyncWord();

struct PwgPageInfo {
    Resolution resolution;
    std::string mediaName;    // PWG name, written as the page size name
    uint32_t totalPages = 0;  // 0: not known
};

// Appends one page: its header and its rows, each row preceded by its repeat
// count (identical rows are sent once) and packed in runs of repeated bytes
// and literal bytes.
void appendPwgPage(std::vector<uint8_t>& out, const PageBitmap& page, const PwgPageInfo& info);

}  // namespace tav::labelpage
