#pragma once

#include "AdsDataSet.h"

#include <QSqlQuery>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct TParam {
    QString AsString;
};

// An SQL statement on the connection. The statement is prepared once and reused for every run
// until its text changes; named parameters (":ClientID") are bound as strings at each open.
class TAdsQuery : public TAdsDataSet {
public:
    explicit TAdsQuery(TAdsConnection& connection);
    ~TAdsQuery() override;

    const QStringList& SQL() const { return sql_; }
    // Replaces the statement text; the previous statement, its result and its parameters go.
    void SetSQL(const QStringList& lines);
    void ClearSQL() { SetSQL({}); }

    TParam& ParamByName(const QString& name);

    // Runs the statement and stands on its first row. Throws EDatabaseError with the engine's
    // message when the statement cannot run.
    void Open();
    void Close();
    bool Active() const { return active_; }

    void First();
    void Next();
    bool Eof() const { return eof_; }

    // Throws EDatabaseError when the result has no such column.
    TField FieldByName(const QString& name) const;
    bool HasField(const QString& name) const { return ColumnIndex(name) >= 0; }

private:
    void ReleaseStatements() override;
    void Run();
    int ColumnIndex(const QString& name) const;

    QStringList sql_;
    std::vector<std::pair<QString, TParam>> params_;
    std::optional<QSqlQuery> statement_;
    QStringList columns_;
    bool active_ = false;
    bool eof_ = true;
    bool onFirstRow_ = false;
};
