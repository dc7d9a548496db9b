/*
 * Turns captured printer bytes back into label data in two stages. LabelCutter finds where labels
 * begin by looking two bytes ahead and hands out one piece at a time; splitLabels() does so for a
 * whole stream. recoverLabel() then prints a piece on a model paper, sorts its runs into rows of
 * text and strips of bars, and goes to barCoded() when there is a strip, otherwise to textOnly().
 * A piece that does not fit the expected layout gives a problem in words instead of a label.
 */
#include "tools/preview/captured_labels.h"

#include <algorithm>
#include <map>

#include "base/message_text.h"
#include "platform/cp437.h"
#include "subsystems/barcode/bar_code_geometry.h"
#include "tools/preview/escp_model.h"

namespace tav::preview {

namespace {

constexpr uint8_t labelStart[] = {27, '3', 28};
constexpr int linesOfTextOnlyLabel = 6;
constexpr int64_t textOnlyCodeLine = 3 * sixthInchUnits;  // the fourth line
constexpr int lastSize = 5;
// The range holds '*' (42), so the start and stop marks are read like other characters, but no
// lower-case letters.
constexpr int firstCode39Character = 32, lastCode39Character = 90;
constexpr size_t code39Elements = 10;  // a character's nine and the gap after it

using Runs = std::vector<const DotRun*>;

std::string shown(const std::string& cp437Text) { return quotedForMessage(cp437::toUtf8(cp437Text), 60); }

// The characters of one printed line, each in its cell (a blank between
// them, such as a space, prints nothing); empty with `problem` set when
// they do not lie in the cells of a line begun at its left end.
std::string lineText(const Runs& runs, std::string& problem) {
    // Cells without a run are filled with blanks: 'A' in cell 0 and 'C' in cell 2 give "A C".
    // Callers test `problem`, not the text, to learn of a failure.
    std::string text;
    for (const DotRun* run : runs) {
        if (run->x < 0 || run->x % textCellUnits != 0) {
            problem = "its characters do not stand in the cells of a line";
            return {};
        }
        const auto cell = static_cast<size_t>(run->x / textCellUnits);
        if (cell < text.size() && text[cell] != ' ') {
            problem = "it prints two characters over each other";
            return {};
        }
        if (cell >= text.size()) text.resize(cell + 1, ' ');
        text[cell] = static_cast<char>(run->code);
    }
    return text;
}

// The code as Code 39 reads it from the element widths (in columns, bar
// first) of a strip; empty with `problem` set when it does not read.
std::string readCode39(const std::vector<int64_t>& widths, int strips, const Code39Table& table, int& size,
                       std::string& problem) {
    // Even indexes are bars, odd ones spaces, and a space is wider than a bar of its kind by
    // spaceExtraDots. With narrow 2, wide 5 and extra 1, bars must be 2 or 5 and spaces 3 or 6.
    // One width that differs, or another number of strips, rules the size out.
    auto fits = [&](const BarCodeGeometry& g) {
        if (g.barLines != strips) return false;
        for (size_t i = 0; i < widths.size(); ++i) {
            const int extra = i % 2 == 0 ? 0 : g.spaceExtraDots;
            if (widths[i] != g.narrowDots + extra && widths[i] != g.wideDots + extra) return false;
        }
        return true;
    };
    size = 0;
    for (int s = 1; s <= lastSize && size == 0; ++s)
        if (fits(geometryForSize(s))) size = s;
    if (size == 0) {
        // The narrowest and widest of each kind, for the message only. A single bar has no spaces,
        // so their range would still hold its starting values and is left out.
        int64_t bars[2] = {INT64_MAX, 0}, spaces[2] = {INT64_MAX, 0};
        for (size_t i = 0; i < widths.size(); ++i) {
            int64_t(&range)[2] = i % 2 == 0 ? bars : spaces;
            range[0] = std::min(range[0], widths[i]);
            range[1] = std::max(range[1], widths[i]);
        }
        problem = "its bars are of no bar-code size: " + std::to_string(strips) + (strips == 1 ? " strip" : " strips") +
                  ", bars of " + std::to_string(bars[0]) + " to " + std::to_string(bars[1]) + " columns" +
                  (widths.size() > 1
                       ? ", spaces of " + std::to_string(spaces[0]) + " to " + std::to_string(spaces[1]) + " columns"
                       : std::string());
        return {};
    }
    const BarCodeGeometry geometry = geometryForSize(size);
    std::string pattern;
    for (size_t i = 0; i < widths.size(); ++i)
        pattern += widths[i] - (i % 2 == 0 ? 0 : geometry.spaceExtraDots) == geometry.wideDots ? '1' : '0';
    // This makes each character ten elements: "*A*" prints 15 bars and 14 spaces, 29 widths, and
    // the added one makes 30.
    pattern += '0';  // the gap after the last character prints nothing
    if (pattern.size() % code39Elements != 0) {
        problem = "its bars are not whole Code 39 characters";
        return {};
    }
    std::string code;
    for (size_t at = 0; at < pattern.size(); at += code39Elements) {
        const std::string_view character = std::string_view(pattern).substr(at, code39Elements);
        // 0 lies outside the characters tried, so it can stand for "none found".
        int found = 0;
        for (int c = firstCode39Character; c <= lastCode39Character && found == 0; ++c)
            if (table.patternFor(c) == character) found = c;
        if (found == 0) {
            problem = "its bars do not read as Code 39 (character " + std::to_string(at / code39Elements + 1) + ")";
            return {};
        }
        code += static_cast<char>(found);
    }
    return code;
}

// The code as the label program frames it for its bars.
std::string framed(std::string code) {
    // The bars can only give upper-case letters, so the printed code is raised before the two are
    // compared: "ab12" becomes "*AB12*", while "*AB*" stays as it is.
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (code.empty() || code.front() != '*') code.insert(code.begin(), '*');
    // The line above leaves at least one character, so back() is valid even for an empty code.
    if (code.back() != '*') code.push_back('*');
    return code;
}

RecoveredLabel barCoded(const std::map<int64_t, Runs>& lines, const std::map<int64_t, Runs>& strips,
                        const Code39Table& table) {
    RecoveredLabel out;
    // The map is ordered by height, so its ends are the uppermost and lowest strips; with a single
    // strip both are the same and no text can lie between.
    const int64_t top = strips.begin()->first, bottom = strips.rbegin()->first;
    std::vector<const Runs*> above, below;
    for (const auto& [y, runs] : lines) {
        if (y > top && y < bottom) {
            out.problem = "it prints text between its strips of bars";
            return out;
        }
        (y < top ? above : below).push_back(&runs);
    }
    if (above.size() > 1 || below.size() > 1) {
        out.problem = "it prints more than a text line above its bars and the code under them";
        return out;
    }
    const Runs& first = strips.begin()->second;
    // Only the first strip is decoded, so the others must match it run for run in place, width and
    // pins; the four-iterator std::equal also refuses a different number of runs.
    for (const auto& [y, runs] : strips) {
        const bool alike =
            std::equal(runs.begin(), runs.end(), first.begin(), first.end(), [](const DotRun* a, const DotRun* b) {
                return a->x == b->x && a->count == b->count && a->pins == b->pins;
            });
        if (!alike) {
            out.problem = "its strips of bars are not all alike";
            return out;
        }
    }
    // Bars and spaces alternate, beginning and ending with a bar. A bar of 3 columns at column 0
    // followed by one at column 5 gives 3, then a space of 5 - 3 = 2.
    std::vector<int64_t> widths;
    for (size_t i = 0; i < first.size(); ++i) {
        widths.push_back(first[i]->count);
        if (i + 1 < first.size())
            widths.push_back((first[i + 1]->x - first[i]->x) / graphicsColumnUnits - first[i]->count);
    }
    int size = 0;
    const std::string bars = readCode39(widths, static_cast<int>(strips.size()), table, size, out.problem);
    if (bars.empty()) return out;
    if (below.empty()) {
        out.problem = "no code is printed under its bars, which read " + shown(bars);
        return out;
    }
    PrinterLabel label;
    label.code = lineText(*below.front(), out.problem);
    // Skipped when the code line failed, so that the first problem is the one told.
    if (!above.empty() && out.problem.empty()) label.text = lineText(*above.front(), out.problem);
    if (!out.problem.empty()) return out;
    // Framing serves the comparison only: label.code keeps the case and asterisks it was printed
    // with.
    if (framed(label.code) != bars) {
        out.problem = "its bars read " + shown(bars) + ", the code printed under them is " + shown(label.code);
        return out;
    }
    label.size = size;
    out.label = std::move(label);
    return out;
}

RecoveredLabel textOnly(const std::map<int64_t, Runs>& lines) {
    RecoveredLabel out;
    PrinterLabel label;
    label.barCodes = false;
    for (const auto& [y, runs] : lines) {
        // Heights count from the start of the piece, so the first line is at 0 and the fourth
        // three line steps down. This holds only if the piece was cut exactly where its label
        // begins.
        if (y != 0 && y != textOnlyCodeLine) {
            out.problem = "it prints on a line where a label without bar codes prints nothing";
            return out;
        }
        (y == 0 ? label.text : label.code) = lineText(runs, out.problem);
        if (!out.problem.empty()) return out;
    }
    // A missing text line is accepted and leaves the text empty; a missing code is not.
    if (label.code.empty()) {
        out.problem = "it has no bar code and no code on its fourth line";
        return out;
    }
    out.label = std::move(label);
    return out;
}

}  // namespace

void LabelCutter::feed(std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) {
        held_.push_back(b);
        ++fed_;
        // A byte's place is known once the two after it are: ESC 3 28 begins a label.
        if (++undecided_ == std::size(labelStart)) decide(std::size(labelStart));
    }
}

// No more bytes will come, so the last one or two are decided with what is there. The final piece
// is handed over even when it is empty.
void LabelCutter::finish() {
    while (undecided_ > 0) decide(undecided_);
    const LabelBytes last{held_, heldFrom_};
    piece_(last);
    held_.clear();
    heldFrom_ = fed_;
}

// The first undecided byte, with the `have` bytes from it on held.
void LabelCutter::decide(size_t have) {
    // Cutting removes bytes from the front only, so counting back from the end finds the byte
    // after any cut.
    const size_t at = held_.size() - undecided_;
    const uint64_t offset = heldFrom_ + at;
    const uint8_t* next = held_.data() + at;
    --undecided_;
    if (skipNext_) {
        skipNext_ = false;
        return;
    }
    // `have` keeps the comparison from reading past the bytes held, which matters at the end of
    // the stream.
    if (have >= std::size(labelStart) && std::equal(std::begin(labelStart), std::end(labelStart), next)) {
        cutAt(offset);
        textOnlyRun_ = false;
        return;
    }
    if (have >= 2 && next[0] == 27 && next[1] == '2') {
        // A run without bar codes begins so (a bar-coded run ends so).
        textOnlyRun_ = lineStartsLabel_ = true;
        lines_ = 0;
        // The '2' belongs to the command. Taken as the first byte of a line, it would cause a cut
        // between ESC and '2'; skipping it leaves the whole command in the piece before.
        skipNext_ = true;
        return;
    }
    if (!textOnlyRun_) return;
    // Read before cutAt(), which erases from held_ and so leaves `next` pointing at other bytes.
    const bool lineFeed = next[0] == 10;
    if (lineStartsLabel_) {
        cutAt(offset);
        lineStartsLabel_ = false;
    }
    // The sixth line feed stays with its label; the cut waits for the next byte, so a run that
    // ends there leaves no empty piece behind.
    if (lineFeed && ++lines_ % linesOfTextOnlyLabel == 0) lineStartsLabel_ = true;
}

void LabelCutter::cutAt(uint64_t offset) {
    // Nothing is held before the offset, as when a label opens the stream, so no empty piece is
    // handed out.
    if (offset == heldFrom_) return;
    const auto length = static_cast<size_t>(offset - heldFrom_);
    const LabelBytes cut{std::span<const uint8_t>(held_).first(length), heldFrom_};
    // Must come before the erase, since the piece is a view into held_.
    piece_(cut);
    held_.erase(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(length));
    heldFrom_ = offset;
}

std::vector<LabelBytes> splitLabels(std::span<const uint8_t> stream) {
    std::vector<LabelBytes> labels;
    LabelCutter cutter([&](const LabelBytes& piece) {
        // The cutter's bytes are gone after the call, so the piece is pointed into `stream`
        // instead; the result is valid only as long as the caller's bytes are.
        labels.push_back({stream.subspan(piece.offset, piece.bytes.size()), piece.offset});
    });
    cutter.feed(stream);
    cutter.finish();
    return labels;
}

RecoveredLabel recoverLabel(std::span<const uint8_t> bytes, const Code39Table& table) {
    Paper paper;
    try {
        paper = parseStream(bytes);
    } catch (const StreamError& e) {
        RecoveredLabel out;
        out.problem = std::string("its bytes are no whole label: ") + e.what();
        return out;
    }
    if (paper.blank()) {
        RecoveredLabel out;
        out.blank = true;
        return out;
    }
    // The rows hold pointers into the paper's runs, so `paper` has to outlive them.
    std::map<int64_t, Runs> lines, strips;
    for (const DotRun& run : paper.runs()) (run.kind == StrikeKind::text ? lines : strips)[run.y].push_back(&run);
    // Runs come in print order, but the spaces between bars are measured from neighbour to
    // neighbour, so each row is put in order from left to right.
    for (auto* rows : {&lines, &strips})
        for (auto& [y, runs] : *rows)
            std::stable_sort(runs.begin(), runs.end(), [](const DotRun* a, const DotRun* b) { return a->x < b->x; });
    return strips.empty() ? textOnly(lines) : barCoded(lines, strips, table);
}

}  // namespace tav::preview
