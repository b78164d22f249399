#pragma once

#include <QString>

#include <utility>

// The contact options of a selection; a field reference names a table and a column joined by a
// full stop ("CLIENT.PARTNER", "CLNTCUS.<field>"), empty for none.
struct TContactOptions {
    bool IncludeNote = false;
    bool UseClientInfo = false;
    QString Custom1;
    QString Custom2;
    QString Custom3;
    QString Custom4;
};

// The field reference behind one item of a custom-field list.
class TCustomContainer {
public:
    explicit TCustomContainer(QString value) : Value(std::move(value)) {}

    QString Value;
};
