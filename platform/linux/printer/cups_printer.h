#pragma once
// A run's connection to the CUPS server, shared by the raw job of a queue
// (cups_printer.cpp) and the rendered one of a queue with a driver
// (ipp_printer.cpp): the one that asks a queue what it takes hands its
// connection on to the raw job when the queue is raw.
#include <memory>
#include <string>

#include "platform/linux/printer/cups_library.h"
#include "platform/linux/printer/printer_link.h"

namespace tav {

struct CupsConnection {
    const CupsLibrary* cups = nullptr;
    http_t* http = nullptr;
    std::string server;   // as the client library names it: a host[:port] or a local socket's path
    std::string address;  // the server as connected to: its address as a number, or the socket's path
};

// Connects to the server CUPS clients find, its name looked up within the
// run's time-out; a server that does not answer is a fault (57).
CupsConnection connectToCupsServer(const PrinterRun& run);

// The raw job of openCupsPrinter on a connection made by connectToCupsServer,
// which the link closes.
std::unique_ptr<PrinterLink> openCupsPrinter(const CupsConnection& connection, const std::string& queue,
                                             const PrinterRun& run);

}  // namespace tav
