#pragma once
// The CUPS client library, loaded on the first run to a CUPS queue and kept
// from then on: a session that never prints to a queue never maps it (nor TLS
// and Kerberos, which it brings along). The header gives the types and the
// signatures; the library itself is not linked.
#include <cups/cups.h>

#include <string>

namespace tav {

// The functions the IPP session calls (ipp_session.h).
#define TAV_CUPS_FUNCTIONS(X) \
    X(cupsEncryption)         \
    X(cupsLastError)          \
    X(cupsLastErrorString)    \
    X(cupsSendRequest)        \
    X(cupsServer)             \
    X(cupsSetPasswordCB2)     \
    X(cupsUser)               \
    X(cupsWriteRequestData)   \
    X(httpClose)              \
    X(httpConnect2)           \
    X(httpSetTimeout)         \
    X(ippAddBoolean)          \
    X(ippAddInteger)          \
    X(ippAddString)           \
    X(ippDelete)              \
    X(ippFindAttribute)       \
    X(ippGetInteger)          \
    X(ippNewRequest)          \
    X(ippPort)

// The functions it calls besides for jobs watched, attributes read and
// certificates checked.
#define TAV_CUPS_IPP_FUNCTIONS(X) \
    X(httpCompareCredentials)     \
    X(httpCopyCredentials)        \
    X(httpCredentialsString)      \
    X(httpCredentialsGetTrust)    \
    X(httpFreeCredentials)        \
    X(httpLoadCredentials)        \
    X(httpRead2)                  \
    X(httpSaveCredentials)        \
    X(httpStatus)                 \
    X(httpUpdate)                 \
    X(httpWrite2)                 \
    X(ippErrorString)             \
    X(ippLength)                  \
    X(ippNew)                     \
    X(ippReadIO)                  \
    X(ippAddStrings)              \
    X(ippGetCollection)           \
    X(ippGetCount)                \
    X(ippGetResolution)           \
    X(ippGetStatusCode)           \
    X(ippGetString)

// Each function under its own name, typed from its prototype.
struct CupsLibrary {
#define TAV_CUPS_POINTER(function) decltype(&::function) function;
    TAV_CUPS_FUNCTIONS(TAV_CUPS_POINTER)
    TAV_CUPS_IPP_FUNCTIONS(TAV_CUPS_POINTER)
#undef TAV_CUPS_POINTER
};

// The library, loaded at the first call. When it cannot be loaded, or lacks a
// function, raises the fault a server that does not answer gives (error 57),
// "NAME: the CUPS client library libcups.so.2 ...", and tries again at the
// next call.
const CupsLibrary& loadCupsLibrary(const std::string& name);

// A new request for the operation on the printer at `printerUri`, from this
// user, as every request of a job, a cancel or a question begins.
ipp_t* newPrinterRequest(const CupsLibrary& cups, ipp_op_t operation, const std::string& printerUri);

// Where the server is, in words: "the CUPS server at /run/cups/cups.sock",
// "the CUPS server print.shop:631".
std::string cupsServerWords(const std::string& server, int port);

}  // namespace tav
