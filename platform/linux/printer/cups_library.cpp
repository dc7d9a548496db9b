/*
 * Opens the CUPS client library at run time and fills one table of function pointers, which later
 * calls share. The table is handed out only once every listed function is found; otherwise a
 * printer fault is raised. The remaining helpers start a request through such a table and word the
 * server's name for messages.
 */
#include "platform/linux/printer/cups_library.h"

#include <dlfcn.h>

#include <mutex>

#include "base/error_numbers.h"
#include "platform/linux/printer/printer_link.h"
#include "platform/printer_destination.h"

namespace tav {

namespace {

constexpr const char* libraryFile = "libcups.so.2";

template <typename Function>
bool resolve(void* handle, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, symbol));
    return function != nullptr;
}

// Fills `library` from `handle`; the name of the first function missing, or nothing.
const char* resolveAll(void* handle, CupsLibrary& library) {
// Expands once per listed name, as both symbol string and table member, so a function added to a
// list in the header is looked up here without further change.
#define TAV_CUPS_RESOLVE(function) \
    if (!resolve(handle, #function, library.function)) return #function;
    TAV_CUPS_FUNCTIONS(TAV_CUPS_RESOLVE)
    TAV_CUPS_IPP_FUNCTIONS(TAV_CUPS_RESOLVE)
#undef TAV_CUPS_RESOLVE
    return nullptr;
}

[[noreturn]] void failToLoad(const std::string& name, const std::string& what) {
    raisePrinterFault(
        err::deviceIoError, pos::printerConnect, name,
        std::string("the CUPS client library ") + libraryFile + " " + what + " (apt-get install libcups2)");
}

}  // namespace

const CupsLibrary& loadCupsLibrary(const std::string& name) {
    static std::mutex loading;
    static CupsLibrary library;
    static bool loaded = false;
    // Held for the whole load, so that two first callers cannot fill the table together. A raised
    // fault releases it with loaded still false.
    const std::lock_guard<std::mutex> hold(loading);
    if (loaded) return library;

    void* handle = dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!handle) failToLoad(name, "is not installed or does not load");
    if (const char* missing = resolveAll(handle, library)) {
        // Members resolved before the missing one now point into a closed library; loaded stays
        // false, so the table is not handed out.
        dlclose(handle);
        failToLoad(name, std::string("has no ") + missing);
    }
    loaded = true;  // the handle stays open for the rest of the session
    return library;
}

// The caller owns the request until cupsDoRequest, which frees it; after cupsSendRequest the
// caller still has to delete it.
ipp_t* newPrinterRequest(const CupsLibrary& cups, ipp_op_t operation, const std::string& printerUri) {
    ipp_t* request = cups.ippNewRequest(operation);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    return request;
}

std::string cupsServerWords(const std::string& server, int port) {
    // A leading slash means a local socket path, which has no port. The empty test must come
    // first, since front() needs a character.
    if (!server.empty() && server.front() == '/') return "the CUPS server at " + shownDestination(server);
    return "the CUPS server " + shownDestination(server) + ":" + std::to_string(port);
}

}  // namespace tav
