/*
 * Gathers a list's runs and its problems, and ends with one or the other. A line goes through
 * takenAsHeaderOrProductList first, and its run is for addRun only when that returns false. finish
 * then throws the problems or gives the runs away.
 */
#include "tools/print/run_list_reader.h"

#include "tools/csv/csv_fields.h"
#include "tools/print/product_list_sign.h"

namespace tav::print {

// The table is kept by reference and the column names as a span, so both must outlive the reader;
// the defaults are copied.
RunListReader::RunListReader(const RunDefaults& defaults, const Code39Table& table, std::string lineKind,
                             std::span<const std::string_view> columns, std::string runsAre)
    : csv::ListReader({mostProblems, longestLine, size_t{64} << 20}, std::move(lineKind)),
      defaults_(defaults),
      table_(table),
      columns_(columns),
      runsAre_(std::move(runsAre)) {}

std::vector<LabelLine> RunListReader::finish() {
    std::vector<std::string> problems = finishReading();
    // Added only when nothing else was reported, since a list whose lines were all refused has no
    // runs either.
    if (problems.empty() && runs_.empty())
        problems.push_back(headerSeen_ ? "the list holds its header line but no " + runsAre_
                                       : "the list holds no " + runsAre_);
    if (!problems.empty()) throw csv::ListError(std::move(problems));
    return std::move(runs_);
}

bool RunListReader::takenAsHeaderOrProductList(const std::vector<std::string>& fields) {
    // A first line refused with a problem also counts, so no header is accepted after it.
    const bool first = !headerSeen_ && runs_.empty() && !anyProblem();
    if (first && fields.size() >= 2 && fields.size() <= columns_.size()) {
        bool header = true;
        // Only the field is lowered, so the names in columns_ must be in lower case to match.
        for (size_t i = 0; i < fields.size() && header; ++i) header = csv::lowered(fields[i]) == columns_[i];
        if (header) return headerSeen_ = true;
    }
    if (const std::string sign = productListSign(fields, first); !sign.empty()) {
        report(productListMessage(sign));
        stopReading();
        return true;
    }
    return false;
}

void RunListReader::addRun(const std::vector<std::string>& problems, LabelLine line) {
    for (const std::string& problem : problems) report(problem);
    if (!problems.empty()) return;
    // Tested before adding: run 100000 is kept, and the next one stops the reading.
    if (runs_.size() == mostRuns) {
        report("the list holds more than the " + std::to_string(mostRuns) +
               " runs one invocation prints; the rest of the list was not read");
        stopReading();
        return;
    }
    line.line = lineNumber();
    runs_.push_back(std::move(line));
}

}  // namespace tav::print
