#pragma once
// Feeds a list file to its reader, as far as the reader wants it.
#include <string>

#include "tools/csv/csv_list_reader.h"

namespace tav::csv {

// Reads the file at `path` ("-": standard input) into the reader; 0, or
// the errno of the failure (the reader then holds what was read before it).
int readListFile(const std::string& path, ListReader& reader);

}  // namespace tav::csv
