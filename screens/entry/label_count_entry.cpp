// The label count: up to three digits typed into a small blinking box below
// the entry fields, right-aligned; an empty or zero count means one label.
// A scanner's burst that ends with Enter is refused as a whole: a scan that
// came before a count was typed would otherwise print its digits' worth.
#include "screens/entry/label_count_entry.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "screens/session.h"

namespace tav {

namespace {

constexpr int countRow = 13;
constexpr int fieldColumn = 35;
constexpr int fieldWidth = 3;

void clearField(ScreenKit& kit, std::string& digits) {
    kit.useHighlightColors();
    kit.printAt(countRow, fieldColumn, std::string(fieldWidth, ' '));
    kit.useNormalColors();
    digits.clear();
}

void repaintField(ScreenKit& kit, const std::string& digits) {
    kit.useHighlightColors();
    kit.printAt(countRow, fieldColumn, std::string(fieldWidth, ' '));
    kit.printAt(countRow, fieldColumn + fieldWidth - static_cast<int>(digits.size()), digits);
    kit.useNormalColors();
}

void acceptCount(ScreenKit& kit, LabelRequest& request, const std::string& digits) {
    int value = 0;
    for (char d : digits) value = value * 10 + (d - '0');
    if (value >= 1) {
        request.labelCount = static_cast<int16_t>(value);
        return;
    }
    request.labelCount = 1;
    kit.useHighlightColors();
    kit.hideCursor();
    kit.printAt(countRow, fieldColumn, "  1");
    kit.useNormalColors();
}

// One key of the count's key table; the outcome when the step ends with it.
std::optional<CountOutcome> countKey(ScreenKit& kit, LabelRequest& request, std::string& digits, KeyEvent key) {
    const bool character = key.kind == KeyEvent::Kind::character;
    if (character && key.code >= '0' && key.code <= '9') {
        if (digits.size() == fieldWidth) {
            kit.playAlertSound();
        } else {
            digits.push_back(static_cast<char>(key.code));
            repaintField(kit, digits);
        }
    } else if (key.isCharacter(key::backspace) || key.isExtended(scan::left) || key.isExtended(scan::right)) {
        if (digits.empty()) {
            kit.playAlertSound();
            clearField(kit, digits);
        } else {
            digits.pop_back();
            repaintField(kit, digits);
        }
    } else if (key.isExtended(scan::del)) {
        clearField(kit, digits);
    } else if (key.isCharacter(key::escape)) {
        if (digits.empty()) return CountOutcome::countCancelled;
        clearField(kit, digits);
    } else if (key.isCharacter(key::enter)) {
        acceptCount(kit, request, digits);
        return CountOutcome::countAccepted;
    }
    return std::nullopt;
}

}  // namespace

CountOutcome runLabelCountEntry(Session& session) {
    ScreenKit& kit = session.kit;
    kit.useNormalColors();
    kit.printAt(countRow, 3, "NUMBER OF LABELS TO PRINT: ");
    kit.drawBlinkingFieldBox(countRow, fieldColumn - 1, fieldWidth);
    std::string digits;
    clearField(kit, digits);
    for (;;) {
        const std::vector<TimedKey> keys = kit.waitKeyBurst();
        if (isScannerBurst(keys)) {
            // A scan (the next product's code) is never a count: one alert,
            // the field emptied, and the prompt stays.
            kit.playAlertSound();
            clearField(kit, digits);
            continue;
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            if (const std::optional<CountOutcome> outcome = countKey(kit, session.request, digits, keys[i].key)) {
                kit.putBack(std::span(keys).subspan(i + 1));
                return *outcome;
            }
        }
    }
}

}  // namespace tav
