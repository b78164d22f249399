#pragma once

#include "AdsDataSet.h"
#include "NamedParameters.h"
#include "ValueList.h"

#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TEngineStatement;

struct TParam {
    QString AsString;
};

// An SQL statement on the connection. The statement is prepared once and reused for every run
// until its text changes; named parameters (":ClientID") are bound as strings at each open.
// Opening reads the whole result and lets go of the engine's statement, so that an open query
// never holds back the firm product's writers.
class TAdsQuery : public TAdsDataSet {
public:
    explicit TAdsQuery(TAdsConnection& connection);
    ~TAdsQuery() override;

    const QStringList& SQL() const { return sql_; }
    // Replaces the statement text; the previous statement, its result and its parameters go.
    void SetSQL(const QStringList& lines);
    void ClearSQL() { SetSQL({}); }

    // The statement's parameter of that name in any letter case; throws EDatabaseError naming
    // a parameter that the statement does not hold.
    TParam& ParamByName(const QString& name);

    // Runs the statement and stands on its first row. Throws EDatabaseError with the engine's
    // message when the statement cannot run or its result cannot be read to the end.
    void Open();
    // Closes, sets the parameters by name and opens: the statement runs afresh with them.
    void Reopen(std::initializer_list<std::pair<QString, QString>> params);
    void Close();
    bool Active() const { return active_; }

    void First();
    void Next();
    bool Eof() const { return !active_ || row_ >= rowCount_; }

    // Throws EDatabaseError when the result has no such column.
    TField FieldByName(const QString& name) const;
    bool HasField(const QString& name) const { return ColumnIndex(name) >= 0; }

private:
    void ReleaseStatements() override;
    int ColumnIndex(const QString& name) const;

    QStringList sql_;
    TPositionalStatement statement_;
    std::vector<TParam> params_;
    std::unique_ptr<TEngineStatement> prepared_;
    // The open result: row r's column c at values_[r * columns_.size() + c].
    QStringList columns_;
    TValueList values_;
    qsizetype rowCount_ = 0;
    qsizetype row_ = 0;
    bool active_ = false;
};
