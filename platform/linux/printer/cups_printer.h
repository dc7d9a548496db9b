#pragma once
// The raw job of a CUPS queue, on the run's IPP session with the server
// (ipp_session.h): a raw queue, or any queue in escp, gets the labels' bytes
// as they come.
#include <memory>

#include "platform/linux/printer/ipp_session.h"
#include "platform/linux/printer/printer_link.h"

namespace tav {

// Starts the raw job on a session with a CUPS queue.
std::unique_ptr<PrinterLink> openCupsRawJob(std::unique_ptr<IppSession> session);

}  // namespace tav
