#pragma once
// The emulator's translation buffer, the one executable mapping the search
// helper makes once it runs foreign code. The library maps a buffer of
// RoutineEngine::translationBufferBytes, read, write and execute, for every
// engine and unmaps it when the engine is closed; in the helper every engine
// gets the one buffer reserved before the system-call filter went on (which
// refuses any other executable mapping), emptied between engines as a fresh
// mapping would be. The helper's executable holds the library's mmap and
// munmap for that (translation_buffer.cpp); any other mapping passes through
// to the kernel unchanged.
#include <cstddef>

namespace tav::searchhelper {

// Maps the buffer (read, write, execute). Returns false, with errno, when it
// cannot; the engines then map their own buffers, as the library does.
bool reserveTranslationBuffer(size_t bytes);

// Whether a buffer is reserved.
bool translationBufferReserved();

}  // namespace tav::searchhelper
