/*
 * Cuts arriving bytes into lines, checks their form and hands the fields of sound lines to the
 * derived list type. feed gathers a line in partial_ and sends it through takeLine to checkLine,
 * which either reports a problem or calls takeFields. state_ goes from reading to counting once
 * mostProblems are stored, and on to counted at the byte limit; full means that reading was broken
 * off. finishReading belongs after the last feed, because it checks a last line without LF and
 * gives the stored problems away.
 */
#include "tools/csv/csv_list_reader.h"

#include <algorithm>

#include "tools/csv/csv_fields.h"

namespace tav::csv {

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

// The base class is initialised before the member, so joined reads the parameter while it still
// holds the messages; only then is it moved.
ListError::ListError(std::vector<std::string> problems)
    : std::runtime_error(joined(problems)), problems(std::move(problems)) {}

ListReader::ListReader(ReadingLimits limits, std::string lineKind) : limits_(limits), lineKind_(std::move(lineKind)) {}

void ListReader::feed(std::string_view bytes) {
    while (!bytes.empty() && wantsMore()) {
        if (skipping_) {
            // The rest of a line that was too long, up to its end; a line
            // that has none within longestCount bytes ends the reading.
            const size_t end = bytes.find('\n');
            const size_t before = end == std::string_view::npos ? bytes.size() : end;
            if (longLine_ + before >= limits_.longestCount) {
                report("no line end within " + std::to_string(limits_.longestCount) +
                       " bytes; nothing after it was read");
                state_ = State::full;
                return;
            }
            longLine_ += before;
            if (end == std::string_view::npos) return;
            bytes.remove_prefix(end + 1);
            skipping_ = false;
            continue;
        }
        if (state_ == State::counting) {
            // The part is cut at the byte limit, so one pass settles the piece: either the part is
            // all of it, or the limit is reached and the state becomes counted.
            const std::string_view part = bytes.substr(0, limits_.longestCount - bytesCounted_);
            linesNotChecked_ += static_cast<size_t>(std::count(part.begin(), part.end(), '\n'));
            bytesCounted_ += part.size();
            countingMidLine_ = part.back() != '\n';
            if (bytesCounted_ >= limits_.longestCount) state_ = State::counted;
            return;
        }
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // The one extra byte leaves room for the CR of a CR LF ending: with longestLine 1024, a
        // line of 1024 bytes and its CR make 1025 and still go to the check.
        if (partial_.size() + piece.size() > limits_.longestLine + 1) {
            // Told at once, so that a list without line ends is not read for ever.
            longLine_ = partial_.size();
            // The current piece is not removed from bytes here; the next pass, now skipping, meets
            // it again and adds it to longLine_, which so far counts only what partial_ held.
            takeLine(partial_, true);
            partial_.clear();
            skipping_ = true;
            continue;
        }
        partial_ += piece;
        if (end == std::string_view::npos) return;
        bytes.remove_prefix(end + 1);
        takeLine(partial_, false);
        partial_.clear();
    }
}

std::vector<std::string> ListReader::finishReading() {
    if (state_ == State::reading && !skipping_ && !partial_.empty()) takeLine(partial_, false);
    // Counting goes by line ends, so an unfinished last line is added here: "a\nb" has one LF but
    // counts as two lines.
    if (state_ == State::counting && countingMidLine_) ++linesNotChecked_;
    const std::string stopped = "stopped after " + std::to_string(limits_.mostProblems) + " problems; ";
    if (state_ == State::counted) {
        problems_.push_back(stopped + "more than " + std::to_string(linesNotChecked_) +
                            " further lines were not checked");
    } else if (state_ == State::counting && linesNotChecked_ > 0) {
        problems_.push_back(stopped + std::to_string(linesNotChecked_) +
                            (linesNotChecked_ == 1 ? " more line was" : " more lines were") + " not checked");
    }
    return std::move(problems_);
}

// Messages past mostProblems are dropped, which happens when one line has several faults; the
// state changes only after that line is done, in takeLine.
void ListReader::report(const std::string& message) {
    if (problems_.size() < limits_.mostProblems)
        problems_.push_back("line " + std::to_string(lineNumber_) + ": " + message);
}

void ListReader::takeLine(std::string_view line, bool tooLong) {
    ++lineNumber_;
    checkLine(line, tooLong);
    // The test for reading keeps a full state set by stopReading during the check from being
    // turned back into counting.
    if (state_ == State::reading && problems_.size() >= limits_.mostProblems) state_ = State::counting;
}

void ListReader::checkLine(std::string_view line, bool tooLong) {
    // The mark has to go before the fields are split, or a quote right behind it would not stand
    // at the start of its field.
    if (lineNumber_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (tooLong) {
        report("the line is longer than " + std::to_string(limits_.longestLine) + " bytes, longer than " + lineKind_ +
               " can be");
        return;
    }
    // Blank lines leave before firstLineChecked_ is set, so the separator is judged on the first
    // line that has content.
    if (line.find_first_not_of(" \t") == std::string_view::npos) return;
    const SplitLine split = splitFields(line);
    if (!firstLineChecked_) {
        firstLineChecked_ = true;
        if (hasOtherSeparator(line, split)) return;
    }
    if (!split.problem.empty()) {
        report(split.problem);
        return;
    }
    takeFields(split.fields);
}

// A first line that is no CSV line, or one field, but splits cleanly at
// semicolons or tabs: the list was saved with that separator. One message
// for the list, and nothing after it is read.
bool ListReader::hasOtherSeparator(std::string_view firstLine, const SplitLine& split) {
    // Two or more clean fields at commas settle the matter, even if semicolons occur in them.
    // "code;description;price" is one field at commas but three at semicolons, so it is reported.
    if (split.problem.empty() && split.fields.size() > 1) return false;
    struct Separator {
        char character;
        const char* name;
    };
    for (const Separator& other : {Separator{';', "semicolons (;)"}, Separator{'\t', "tabs"}}) {
        const SplitLine apart = splitFields(firstLine, other.character);
        if (apart.problem.empty() && apart.fields.size() > 1) {
            report(std::string("the fields are separated by ") + other.name +
                   "; the fields of a list are separated by commas (,)");
            stopReading();
            return true;
        }
    }
    return false;
}

}  // namespace tav::csv
