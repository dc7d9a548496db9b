#pragma once
// A label for a ZPL printer: one format (^XA ... ^XZ) holding the whole page
// as one graphic field, in the printer's own dots.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/label_page/page_bitmap.h"

namespace tav::labellang {

// How the graphic field's rows travel: ZPL's compressed hex (repeat counts,
// row fills and repeated rows), or Z64 (the rows deflated into a zlib
// stream, in base64, with its CRC). Every ZPL printer reads the first; Z64
// is shorter for large pages on newer firmware.
enum class ZplGraphicEncoding { compressedHex, z64 };

// The format of one label: ^PW and ^LL from the page, the page at the top
// left corner (^FO0,0^GFA,...^FS), one copy (^PQ1).
std::string zplLabel(const labelpage::PageBitmap& page,
                     ZplGraphicEncoding encoding = ZplGraphicEncoding::compressedHex);

// The graphic field's data alone, as it follows ^GFA,total,total,bytesPerRow,.
std::string zplCompressedHex(const labelpage::PageBitmap& page);
std::string zplZ64(const labelpage::PageBitmap& page);

// The CRC a Z64 or B64 field carries after its data: CRC-16 with the CCITT
// polynomial 0x1021, no reflection, starting at 0, over the base64 text.
uint16_t zplFieldCrc(std::string_view encoded);

}  // namespace tav::labellang
