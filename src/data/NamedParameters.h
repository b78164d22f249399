#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// A statement with named parameters (":ClientID") rewritten for positional binding: each
// parameter in the text becomes "?". Names that differ only in letter case are one parameter.
struct TPositionalStatement {
    QString Text;
    // The same as a server runs it: each parameter as "$n", n its place in Names from 1, and the
    // statement's ORDER BY putting NULLs where the embedded engine puts them.
    QString NumberedText;
    // Each parameter once, spelled as where it first appears.
    QStringList Names;
    // For each "?" of Text in order, its parameter's index in Names.
    std::vector<qsizetype> Placeholders;
};

// Colons inside string literals, quoted identifiers and comments, and "::", are no parameters.
TPositionalStatement ToPositionalStatement(const QString& sql);
