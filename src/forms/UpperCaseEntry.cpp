#include "UpperCaseEntry.h"

#include <algorithm>

TUpperCaseEntry::TUpperCaseEntry(QLineEdit& edit) : QValidator(&edit), previous_(edit.text()) {
    connect(&edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { previous_ = text; });
}

void TUpperCaseEntry::Set(QLineEdit& edit, bool upperCase) {
    auto* current = edit.findChild<TUpperCaseEntry*>(QString(), Qt::FindDirectChildrenOnly);
    if (upperCase == (current != nullptr))
        return;
    if (upperCase) {
        edit.setValidator(new TUpperCaseEntry(edit));
    } else {
        edit.setValidator(nullptr);
        delete current;
    }
}

QValidator::State TUpperCaseEntry::validate(QString& input, int& pos) const {
    // The new text is the old one with a span before the cursor replaced: what precedes the
    // span and what follows the cursor are the old text's head and tail.
    const qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
    const qsizetype tail = input.size() - end;
    qsizetype start = 0;
    const qsizetype headLimit = std::min(end, previous_.size() - tail);
    while (start < headLimit && input.at(start) == previous_.at(start))
        ++start;
    // Letter by letter, so that the text keeps its length and the cursor its place.
    for (qsizetype i = start; i < end; ++i)
        input[i] = input.at(i).toUpper();
    return Acceptable;
}
