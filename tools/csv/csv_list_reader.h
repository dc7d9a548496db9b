#pragma once
// A CSV list read line by line, in pieces of any size as they arrive, with
// bounded work: reading stops at the last problem it reports (the lines after
// it are only counted, through a bounded number of bytes), and a line longer
// than any line of the list can be is not looked into: it is reported at
// once, and one without a line end within longestCount bytes ends the reading. A byte order mark in
// front of the first line, a CR before each LF and blank lines are dropped;
// every other line reaches the list's own check as its fields (csv_fields.h).
//
// A list type derives from it, checks the fields of each line and reports
// its problems; messages are "line N: ..." with outside text escaped by the
// caller (base/message_text.h).
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/csv/csv_fields.h"

namespace tav::csv {

struct ReadingLimits {
    size_t mostProblems = 20;
    size_t longestLine = 1024;               // bytes
    size_t longestCount = size_t{64} << 20;  // bytes counted through after the last problem
};

// Every problem found in a list, one message a line ("line N: ...").
class ListError : public std::runtime_error {
public:
    explicit ListError(std::vector<std::string> problems);
    std::vector<std::string> problems;
};

class ListReader {
public:
    // lineKind names a line of the list in the message about a long line
    // ("a product line").
    ListReader(ReadingLimits limits, std::string lineKind);
    virtual ~ListReader() = default;

    void feed(std::string_view bytes);
    // False once nothing more of the list will be looked at.
    bool wantsMore() const { return state_ == State::reading || state_ == State::counting; }

protected:
    // The fields of a line that is neither blank nor broken.
    virtual void takeFields(const std::vector<std::string>& fields) = 0;

    // "line N: message" for the line being checked, up to the last problem told.
    void report(const std::string& message);
    // Nothing after this line is read (the list holds more than it may).
    void stopReading() { state_ = State::full; }
    int lineNumber() const { return lineNumber_; }
    bool anyProblem() const { return !problems_.empty(); }

    // After the last piece: checks the last line if it has no LF, adds the
    // line that tells what was not checked, and hands over every problem.
    std::vector<std::string> finishReading();

private:
    enum class State { reading, counting, full, counted };
    void takeLine(std::string_view line, bool tooLong);
    void checkLine(std::string_view line, bool tooLong);
    bool hasOtherSeparator(std::string_view firstLine, const SplitLine& split);

    ReadingLimits limits_;
    std::string lineKind_;
    State state_ = State::reading;
    std::string partial_;    // the line read so far, at most longestLine + 1 bytes
    bool skipping_ = false;  // the rest of a line too long to check
    size_t longLine_ = 0;    // the bytes of that line so far
    int lineNumber_ = 0;
    size_t linesNotChecked_ = 0, bytesCounted_ = 0;
    bool countingMidLine_ = false;
    bool firstLineChecked_ = false;
    std::vector<std::string> problems_;
};

}  // namespace tav::csv
