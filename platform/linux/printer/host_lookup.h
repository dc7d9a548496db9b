#pragma once
// Looking a printer's or a CUPS server's host name up, within the run's
// time-out and stoppable (PrinterRun::stopWanted): the system's resolver
// cannot be told a deadline, so it runs on a thread of its own, and a lookup
// given up finishes there unseen.
#include <netdb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/printer/printer_link.h"

namespace tav {

struct AddressInfoFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressInfoFree>;

// The host's stream addresses. A name that is not known, a name server
// that does not answer in time and a lookup the user stopped are faults
// (57) with the cause in words.
AddressList lookUpHost(const std::string& host, uint16_t port, const PrinterRun& run);

}  // namespace tav
