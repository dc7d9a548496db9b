#pragma once
// What tavomire-print's two lists share (label_list.h, delivery_list.h):
// CSV read by tools/csv, one run a line checked by label_line.h, an optional
// header naming the first two or more columns in order (in any case), a
// product list of tavomire-mkdb refused at its first sign
// (product_list_sign.h), and at most mostRuns runs.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "subsystems/barcode/code39_table.h"
#include "tools/csv/csv_list_reader.h"
#include "tools/print/label_line.h"

namespace tav::print {

inline constexpr size_t mostProblems = 20;
inline constexpr size_t longestLine = 1024;  // bytes; a label line needs at most about 620
inline constexpr size_t mostRuns = 100000;

class RunListReader : public csv::ListReader {
public:
    // The runs in the order of the list; csv::ListError when it has
    // problems or no runs.
    std::vector<LabelLine> finish();

protected:
    // lineKind as csv::ListReader takes it; `columns` the header's names;
    // `runsAre` what the runs are called in "the list holds no ...".
    RunListReader(const RunDefaults& defaults, const Code39Table& table, std::string lineKind,
                  std::span<const std::string_view> columns, std::string runsAre);

    // True when the line is taken already: as the header, or as the sign of
    // a product list (reported, and nothing more read).
    bool takenAsHeaderOrProductList(const std::vector<std::string>& fields);
    // The line's run, or its problems reported.
    void addRun(const std::vector<std::string>& problems, LabelLine line);

    const RunDefaults& defaults() const { return defaults_; }
    const Code39Table& table() const { return table_; }

private:
    RunDefaults defaults_;
    const Code39Table& table_;
    std::span<const std::string_view> columns_;
    std::string runsAre_;
    bool headerSeen_ = false;
    std::vector<LabelLine> runs_;
};

}  // namespace tav::print
