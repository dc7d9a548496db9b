// tavomire-preview: renders a captured printer stream to PNG or PDF.
#include <iostream>
#include <string>
#include <vector>

#include "tools/preview/preview_run.h"

int main(int argc, char** argv) {
    return tav::preview::runPreview(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
