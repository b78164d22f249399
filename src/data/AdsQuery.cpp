#include "AdsQuery.h"

#include "AdsConnection.h"
#include "EngineError.h"
#include "Exception.h"

#include <QSqlError>
#include <QSqlRecord>

TAdsQuery::TAdsQuery(TAdsConnection& connection) : TAdsDataSet(connection) {}

TAdsQuery::~TAdsQuery() = default;

void TAdsQuery::SetSQL(const QStringList& lines) {
    ReleaseStatements();
    sql_ = lines;
    params_.clear();
}

TParam& TAdsQuery::ParamByName(const QString& name) {
    for (auto& [paramName, param] : params_)
        if (paramName == name)
            return param;
    return params_.emplace_back(name, TParam{}).second;
}

void TAdsQuery::Open() {
    if (active_)
        return;
    if (!statement_) {
        statement_.emplace(Connection().Database());
        statement_->setForwardOnly(true);
        if (!statement_->prepare(sql_.join(QLatin1Char('\n')))) {
            const QString message = EngineMessage(statement_->lastError());
            statement_.reset();
            throw EDatabaseError(message);
        }
    }
    for (const auto& [name, param] : params_)
        statement_->bindValue(QLatin1Char(':') + name, param.AsString);
    Run();
    const QSqlRecord record = statement_->record();
    columns_.clear();
    for (int i = 0; i < record.count(); ++i)
        columns_.append(record.fieldName(i));
    active_ = true;
}

void TAdsQuery::Run() {
    if (!statement_->exec())
        throw EDatabaseError(EngineMessage(statement_->lastError()));
    eof_ = !statement_->next();
    onFirstRow_ = true;
}

void TAdsQuery::Close() {
    if (statement_)
        statement_->finish();
    active_ = false;
    eof_ = true;
    columns_.clear();
}

void TAdsQuery::First() {
    if (active_ && !onFirstRow_)
        Run();
}

void TAdsQuery::Next() {
    if (!active_ || eof_)
        return;
    eof_ = !statement_->next();
    onFirstRow_ = false;
}

int TAdsQuery::ColumnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TField TAdsQuery::FieldByName(const QString& name) const {
    const int column = ColumnIndex(name);
    if (column < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
    return eof_ ? TField() : TField(statement_->value(column));
}

void TAdsQuery::ReleaseStatements() {
    Close();
    statement_.reset();
}
