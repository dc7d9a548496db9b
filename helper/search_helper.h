#pragma once
// The search helper's work (tavomire-search-helper): it answers the program's
// far calls (helper_contract/search_helper_protocol.h) one after the other, each
// in a fresh engine of the CPU emulator working on the shared memory image in
// place. The engine of the next call is built as soon as an answer is sent,
// while the program goes on, and a used one is closed.
#include <cstdint>

namespace tav::searchhelper {

// The helper's main: maps the image, shuts itself in
// (helper/helper_confinement.h) and serves until the program closes
// the socket. Returns the exit status.
int runSearchHelper();

// Serves the calls on the socket over the mapped image. Returns 0 when the
// program closed the socket, non-zero after a broken request or socket.
int serveFarCalls(uint8_t* image);

}  // namespace tav::searchhelper
