#pragma once
// The ESC/P model the preview draws from (platform/escp): the paper a 9-pin
// printer leaves, the stream parser, the ink shapes and the draft font, shared
// with the printers that take rendered pages. The preview names them as its own.
#include "platform/escp/draft_font.h"
#include "platform/escp/ink_shapes.h"
#include "platform/escp/paper.h"
#include "platform/escp/stream_error.h"
#include "platform/escp/stream_parser.h"

namespace tav::preview {

using namespace tav::escp;

}  // namespace tav::preview
