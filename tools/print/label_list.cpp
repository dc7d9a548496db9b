#include "tools/print/label_list.h"

#include <array>

#include "tools/csv/csv_fields.h"

namespace tav::print {

namespace {

constexpr std::array<std::string_view, 4> columns = {"code", "text", "count", "size"};

// code,text and, after them, count and size, in any case.
bool isHeader(const std::vector<std::string>& fields) {
    if (fields.size() < 2 || fields.size() > columns.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (csv::lowered(fields[i]) != columns[i]) return false;
    return true;
}

}  // namespace

LabelListReader::LabelListReader(const RunDefaults& defaults, const Code39Table& table)
    : csv::ListReader({mostProblems, longestLine, size_t{64} << 20}, "a label line"),
      defaults_(defaults),
      table_(table) {}

std::vector<LabelLine> LabelListReader::finish() {
    std::vector<std::string> problems = finishReading();
    if (problems.empty() && runs_.empty())
        problems.push_back(headerSeen_ ? "the list holds its header line but no labels" : "the list holds no labels");
    if (!problems.empty()) throw LabelListError(std::move(problems));
    return std::move(runs_);
}

void LabelListReader::takeFields(const std::vector<std::string>& fields) {
    if (fields.size() > columns.size()) {
        report("expected at most 4 fields (code,text,count,size), found " + std::to_string(fields.size()));
        return;
    }
    if (!headerSeen_ && runs_.empty() && !anyProblem() && isHeader(fields)) {
        headerSeen_ = true;
        return;
    }
    auto field = [&](size_t i) { return i < fields.size() ? std::string_view(fields[i]) : std::string_view(); };
    LabelLine line;
    line.line = lineNumber();
    const std::vector<std::string> problems =
        checkLabelLine(field(0), field(1), field(2), field(3), defaults_, table_, line);
    for (const std::string& problem : problems) report(problem);
    if (!problems.empty()) return;
    if (runs_.size() == mostRuns) {
        report("the list holds more than the " + std::to_string(mostRuns) +
               " runs one invocation prints; the rest of the list was not read");
        stopReading();
        return;
    }
    runs_.push_back(std::move(line));
}

std::vector<LabelLine> readLabelList(std::string_view text, const RunDefaults& defaults, const Code39Table& table) {
    LabelListReader reader(defaults, table);
    reader.feed(text);
    return reader.finish();
}

}  // namespace tav::print
