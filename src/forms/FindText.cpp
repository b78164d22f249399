/*
 * Strips combining marks and letter case from a text for searching.
 */
#include "FindText.h"

QString FoldedForFind(const QString& text) {
    QString folded;
    // Splits "ü" into "u" and a combining mark, which the loop then drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}
