#include "NamedParameters.h"

namespace {

bool IsNameCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The end of the quoted text starting at `start` ('...', "...", `...` with the quote doubled
// inside, or [...]); the text's end when it is not closed.
qsizetype EndOfQuoted(const QString& sql, qsizetype start) {
    const QChar open = sql.at(start);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    for (qsizetype i = start + 1; i < sql.size(); ++i) {
        if (sql.at(i) != close)
            continue;
        if (close != QLatin1Char(']') && i + 1 < sql.size() && sql.at(i + 1) == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return sql.size();
}

qsizetype EndOfComment(const QString& sql, qsizetype start) {
    if (sql.at(start) == QLatin1Char('-')) {
        const qsizetype newline = sql.indexOf(QLatin1Char('\n'), start);
        return newline < 0 ? sql.size() : newline;
    }
    const qsizetype close = sql.indexOf(QLatin1String("*/"), start + 2);
    return close < 0 ? sql.size() : close + 2;
}

} // namespace

TPositionalStatement ToPositionalStatement(const QString& sql) {
    TPositionalStatement statement;
    statement.Text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('['))
            end = EndOfQuoted(sql, i);
        else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) ||
                 (c == QLatin1Char('/') && next == QLatin1Char('*')))
            end = EndOfComment(sql, i);
        else if (c == QLatin1Char(':') && next == QLatin1Char(':'))
            end = i + 2;
        else if (c == QLatin1Char(':') && IsNameCharacter(next)) {
            while (end < sql.size() && IsNameCharacter(sql.at(end)))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            qsizetype index = -1;
            for (qsizetype n = 0; index < 0 && n < statement.Names.size(); ++n)
                if (statement.Names.at(n).compare(name, Qt::CaseInsensitive) == 0)
                    index = n;
            if (index < 0) {
                index = statement.Names.size();
                statement.Names.append(name);
            }
            statement.Placeholders.push_back(index);
            statement.Text += QLatin1Char('?');
            statement.NumberedText += QLatin1Char('$') + QString::number(index + 1);
            i = end;
            continue;
        }
        statement.Text += QStringView(sql).sliced(i, end - i);
        statement.NumberedText += QStringView(sql).sliced(i, end - i);
        i = end;
    }
    return statement;
}
