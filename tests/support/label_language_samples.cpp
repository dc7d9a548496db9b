// The label languages' encoders and parsers, run for the tests' own Python
// decoders and printer (tests/e2e/test_label_languages.py):
//   label_language_samples pages DIR   writes, for each sample page NAME, the
//       page itself (NAME.pbm) and its labels (NAME.zpl in compressed hex,
//       NAME.z64.zpl in Z64, NAME.epl);
//   label_language_samples host-status  reads a ~HS answer on standard input
//       and prints the status it holds, or "incomplete" or "refused".
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/label_page/label_art.h"
#include "platform/label_page/label_sheet.h"
#include "platform/label_page/page_bitmap.h"
#include "subsystems/label_languages/epl2_label.h"
#include "subsystems/label_languages/zpl_host_status.h"
#include "subsystems/label_languages/zpl_label.h"
#include "tests/support/expected_labels.h"

namespace {

using tav::labelpage::PageBitmap;

struct Sample {
    std::string name;
    PageBitmap page;
};

// Dots from a fixed pseudo-random sequence: every digit, runs of every
// length, a width that is not whole bytes.
PageBitmap speckled(int width, int height) {
    PageBitmap page(width, height);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            if ((state >> 16 & 3) == 0) page.fill({x, y, x + 1, y + 1});
        }
    }
    return page;
}

// Runs longer than one count says, rows repeated, white and black rows.
PageBitmap longRuns() {
    PageBitmap page(2003, 8);
    page.fill({3, 0, 1990, 2});
    page.fill({0, 3, 2003, 4});
    for (int x = 0; x < 2003; x += 3) page.fill({x, 5, x + 1, 7});
    return page;
}

PageBitmap barCodeLabel() {
    const auto bytes = tav::test::barCodedLabel("  ", "*AB12-34*", "AB12-34", 2);
    const tav::labelpage::Resolution dpi{203, 203};
    const auto art = tav::labelpage::labelArtOfStream(bytes, dpi);
    const auto plan = tav::labelpage::planSheet(art, {"oe_4x1-label_4x1in", 10160, 2540, 0, 0, 0, 0}, dpi);
    if (!plan.plan) throw std::runtime_error("the sample label does not fit: " + plan.cause);
    return tav::labelpage::drawPage(art, *plan.plan, 1);
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string pbmOf(const PageBitmap& page) {
    std::string out = "P4\n" + std::to_string(page.width()) + " " + std::to_string(page.height()) + "\n";
    for (int y = 0; y < page.height(); ++y) out.append(reinterpret_cast<const char*>(page.row(y)), page.bytesPerLine());
    return out;
}

int writePages(const std::string& directory) {
    std::vector<Sample> samples;
    samples.push_back({"blank", PageBitmap(16, 3)});
    samples.push_back({"speckled", speckled(77, 23)});
    samples.push_back({"long_runs", longRuns()});
    samples.push_back({"label", barCodeLabel()});
    for (const Sample& s : samples) {
        const std::string base = directory + "/" + s.name;
        write(base + ".pbm", pbmOf(s.page));
        write(base + ".zpl", tav::labellang::zplLabel(s.page));
        write(base + ".z64.zpl", tav::labellang::zplLabel(s.page, tav::labellang::ZplGraphicEncoding::z64));
        write(base + ".epl", tav::labellang::epl2Label(s.page));
    }
    return 0;
}

int printHostStatus() {
    const std::string answer{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (!tav::labellang::zplHostStatusComplete(answer)) {
        std::cout << "incomplete\n";
        return 0;
    }
    const auto status = tav::labellang::parseZplHostStatus(answer);
    if (!status) {
        std::cout << "refused\n";
        return 0;
    }
    std::cout << "paper_out=" << status->paperOut << " paused=" << status->paused << " head_open=" << status->headOpen
              << " ribbon_out=" << status->ribbonOut << " formats=" << status->formatsInBuffer
              << " remaining=" << status->labelsRemaining << " length=" << status->labelLengthDots << "\n";
    for (const std::string& fault : tav::labellang::zplHostStatusFaults(*status)) std::cout << fault << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "pages") return writePages(args[1]);
        if (args.size() == 1 && args[0] == "host-status") return printHostStatus();
    } catch (const std::exception& e) {
        std::cerr << "label_language_samples: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: label_language_samples pages DIR | host-status\n";
    return 2;
}
