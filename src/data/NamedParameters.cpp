#include "NamedParameters.h"

#include <utility>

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

// A token outside parentheses in the server text: a word in upper case (empty for any other
// token) and where it ends.
struct TTopLevelToken {
    QString Word;
    QChar Punctuation;
    qsizetype End = 0;
};

// SQLite puts NULLs before every value when it orders ascending and after them descending; the
// server does the opposite. Each sort key of the statement's own ORDER BY that does not say
// where its NULLs go gets SQLite's place for them. Ordering inside parentheses (a subquery, an
// aggregate, a window) is left as written.
void PlaceNullsAsTheEmbeddedEngine(QString& text, const std::vector<TTopLevelToken>& tokens) {
    qsizetype orderBy = -1;
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].Word == QLatin1String("ORDER") && tokens[i + 1].Word == QLatin1String("BY"))
            orderBy = static_cast<qsizetype>(i + 2);
    if (orderBy < 0)
        return;
    std::vector<std::pair<qsizetype, QLatin1String>> insertions;
    size_t keyStart = static_cast<size_t>(orderBy);
    for (size_t i = keyStart; i <= tokens.size(); ++i) {
        const bool keyEnds =
            i == tokens.size() || tokens[i].Punctuation == QLatin1Char(',') ||
            tokens[i].Punctuation == QLatin1Char(';') || tokens[i].Word == QLatin1String("LIMIT") ||
            tokens[i].Word == QLatin1String("OFFSET") || tokens[i].Word == QLatin1String("FETCH") ||
            tokens[i].Word == QLatin1String("FOR");
        if (!keyEnds)
            continue;
        if (i > keyStart) {
            bool placed = false;
            for (size_t k = keyStart; k < i; ++k)
                placed = placed || tokens[k].Word == QLatin1String("NULLS");
            if (!placed)
                insertions.emplace_back(tokens[i - 1].End,
                                        tokens[i - 1].Word == QLatin1String("DESC")
                                            ? QLatin1String(" NULLS LAST")
                                            : QLatin1String(" NULLS FIRST"));
        }
        if (i == tokens.size() || tokens[i].Punctuation != QLatin1Char(','))
            break;
        keyStart = i + 1;
    }
    for (auto it = insertions.rbegin(); it != insertions.rend(); ++it)
        text.insert(it->first, it->second);
}

} // namespace

TPositionalStatement ToPositionalStatement(const QString& sql) {
    TPositionalStatement statement;
    statement.Text.reserve(sql.size());
    std::vector<TTopLevelToken> topLevel;
    int depth = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        qsizetype end = i + 1;
        const int depthBefore = depth;
        TTopLevelToken token;
        bool significant = true;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('['))
            end = EndOfQuoted(sql, i);
        else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) ||
                 (c == QLatin1Char('/') && next == QLatin1Char('*'))) {
            end = EndOfComment(sql, i);
            significant = false;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':'))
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
            if (depth == 0)
                topLevel.push_back({{}, {}, statement.NumberedText.size()});
            i = end;
            continue;
        } else if (IsNameCharacter(c)) {
            while (end < sql.size() && IsNameCharacter(sql.at(end)))
                ++end;
            token.Word = sql.mid(i, end - i).toUpper();
        } else if (c.isSpace()) {
            significant = false;
        } else {
            token.Punctuation = c;
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && depth > 0)
                --depth;
        }
        statement.Text += QStringView(sql).sliced(i, end - i);
        statement.NumberedText += QStringView(sql).sliced(i, end - i);
        // Tokens at the top level, with the parentheses that open and close a group there.
        if (significant && (depthBefore == 0 || depth == 0)) {
            token.End = statement.NumberedText.size();
            topLevel.push_back(std::move(token));
        }
        i = end;
    }
    PlaceNullsAsTheEmbeddedEngine(statement.NumberedText, topLevel);
    return statement;
}
