#pragma once
// A printer's attributes read into what it takes (printer_capabilities.h):
// its formats, resolutions, media (named or as collections), and state. The
// attributes come from any printer, so nothing in them is trusted: a value
// of the wrong type, a missing member or an empty list is read as absent.
#include <string>
#include <vector>

#include "platform/linux/printer/cups_library.h"
#include "platform/linux/printer/printer_capabilities.h"

namespace tav {

// The attribute's values as strings, where they are strings.
std::vector<std::string> attributeStrings(const CupsLibrary& cups, ipp_t* ipp, const char* name);
// The attribute's first integer, or `otherwise`.
int attributeInteger(const CupsLibrary& cups, ipp_t* ipp, const char* name, int otherwise);

// Asks a Get-Printer-Attributes request for what capabilitiesOfAnswer reads.
void addRequestedPrinterAttributes(const CupsLibrary& cups, ipp_t* request);

// What the answer says the printer takes; `cupsQueue` for a queue of a
// CUPS server (a raw queue, a driver's resolution).
PrinterCapabilities capabilitiesOfAnswer(const CupsLibrary& cups, ipp_t* answer, bool cupsQueue);

}  // namespace tav
