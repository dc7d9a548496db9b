// tavomire-search-helper: the process in which the label program runs the
// companion's search routine (helper/search_helper.h). The program
// starts it with its files in place; it reads no command line and no
// environment.
#include <unistd.h>

#include "helper/search_helper.h"

// Sanitizer builds: the helper has no environment, so these are its options.
// Every engine frees megabytes, which a small quarantine keeps from piling up;
// leaks are not looked for, as the helper ends by _exit under its filter.
// Unused in other builds.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:detect_leaks=0"; }

int main() {
    // No exit handlers: the helper ends as it is, under its filter.
    _exit(tav::searchhelper::runSearchHelper());
}
