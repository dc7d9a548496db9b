// tavomire-search-helper: the process in which the label program runs the
// companion's search routine (platform/linux/search_helper.h). The program
// starts it with its files in place; it reads no command line and no
// environment.
#include <unistd.h>

#include "platform/linux/search_helper.h"

int main() {
    // No exit handlers: the helper ends as it is, under its filter.
    _exit(tav::searchhelper::runSearchHelper());
}
