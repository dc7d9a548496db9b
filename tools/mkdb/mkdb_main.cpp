// tavomire-mkdb: writes a complete set of companion point-of-sale files
// (DATABASE.QAR, PROCODE1.QAR to PROCODE3.QAR, SYS11.MCH, SYS12.MCH) into a
// directory, from a CSV list of products (code,description,price in cents).
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/mkdb/companion_set.h"
#include "tools/mkdb/product_list.h"

namespace {

constexpr const char* usage =
    "usage: tavomire-mkdb [--slot-coding=plain|alternate] PRODUCTS.csv DIR\n"
    "Writes DATABASE.QAR, PROCODE1.QAR, PROCODE2.QAR, PROCODE3.QAR, SYS11.MCH and\n"
    "SYS12.MCH into DIR (created when missing) from PRODUCTS.csv, one product a\n"
    "line: code,description,price in cents. Codes: 1 to 16 characters 33 to 126,\n"
    "no lower-case letters; descriptions: up to 25 characters (UTF-8, converted\n"
    "to code page 437); prices: up to 8 digits; at most 11999 products.\n"
    "--slot-coding picks the index coding and the search routine that reads it:\n"
    "plain (default; codes left-aligned, padded with spaces) or alternate (codes\n"
    "right-aligned, padded with zero bytes, every byte XOR A5h).\n";

int fail(const std::string& message) {
    std::cerr << "tavomire-mkdb: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using tav::companion::SlotCoding;
    SlotCoding coding = SlotCoding::plain;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::cout << usage;
            return 0;
        }
        if (arg == "--slot-coding=plain") {
            coding = SlotCoding::plain;
        } else if (arg == "--slot-coding=alternate") {
            coding = SlotCoding::alternate;
        } else if (arg.starts_with("-") && arg != "-") {
            std::cerr << "tavomire-mkdb: unknown option " << arg << "\n" << usage;
            return 2;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.size() != 2) {
        std::cerr << usage;
        return 2;
    }
    const std::string& csvPath = paths[0];
    const std::filesystem::path dir = paths[1];

    std::string text;
    if (csvPath == "-") {
        std::ostringstream in;
        in << std::cin.rdbuf();
        text = in.str();
    } else {
        std::ifstream in(csvPath, std::ios::binary);
        if (!in) return fail(csvPath + ": " + std::strerror(errno));
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
    }

    std::vector<tav::mkdb::Product> products;
    try {
        products = tav::mkdb::readProductList(text);
    } catch (const tav::mkdb::ProductListError& e) {
        for (const std::string& problem : e.problems) std::cerr << csvPath << ": " << problem << "\n";
        std::cerr << "tavomire-mkdb: nothing written\n";
        return 1;
    }

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(dir.string() + ": " + ec.message());
    for (const tav::mkdb::CompanionFile& file : tav::mkdb::buildCompanionSet(products, coding)) {
        const std::filesystem::path path = dir / file.name;
        const std::filesystem::path temporary = dir / (file.name + ".tmp");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()),
                      static_cast<std::streamsize>(file.bytes.size()));
            out.close();
            if (!out) return fail(temporary.string() + ": cannot write: " + std::strerror(errno));
        }
        std::filesystem::rename(temporary, path, ec);
        if (ec) return fail(path.string() + ": " + ec.message());
    }
    std::cout << "tavomire-mkdb: " << products.size() << " products written to " << dir.string() << "\n";
    return 0;
}
