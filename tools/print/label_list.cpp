/*
 * Turns each CSV line into one checked run: the base reader hands a line's fields to takeFields,
 * which puts them through checkLabelLine and passes the run with its problems to addRun, while
 * readLabelList feeds a whole text at once and finishes.
 */
#include "tools/print/label_list.h"

#include <array>

namespace tav::print {

namespace {

constexpr std::array<std::string_view, 4> columns = {"code", "text", "count", "size"};

}  // namespace

LabelListReader::LabelListReader(const RunDefaults& defaults, const Code39Table& table)
    : RunListReader(defaults, table, "a label line", columns, "labels") {}

void LabelListReader::takeFields(const std::vector<std::string>& fields) {
    if (fields.size() > columns.size()) {
        report("expected at most 4 fields (code,text,count,size), found " + std::to_string(fields.size()));
        return;
    }
    if (takenAsHeaderOrProductList(fields)) return;
    // A line may stop early: for A1,Text the third and fourth fields come out as empty views,
    // which checkLabelLine takes as the default count and size.
    auto field = [&](size_t i) { return i < fields.size() ? std::string_view(fields[i]) : std::string_view(); };
    LabelLine line;
    const std::vector<std::string> problems =
        checkLabelLine(field(0), field(1), field(2), field(3), defaults(), table(), line);
    addRun(problems, std::move(line));
}

std::vector<LabelLine> readLabelList(std::string_view text, const RunDefaults& defaults, const Code39Table& table) {
    LabelListReader reader(defaults, table);
    reader.feed(text);
    return reader.finish();
}

}  // namespace tav::print
