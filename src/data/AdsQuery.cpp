/*
 * Runs an SQL statement and holds its whole result in memory as one flat list, which First, Next
 * and FieldByName walk and read. SetSQL turns the text into positional form and sizes the
 * parameters; Open prepares at the first run, binds the parameters in order and takes over the
 * rows. Close drops the rows but keeps the prepared statement for the next Open.
 */
#include "AdsQuery.h"

#include "AdsConnection.h"
#include "Engine.h"
#include "Exception.h"

TAdsQuery::TAdsQuery(TAdsConnection& connection) : TAdsDataSet(connection) {}

TAdsQuery::~TAdsQuery() = default;

void TAdsQuery::SetSQL(const QStringList& lines) {
    Connection().Reading().RequireIdle();
    ReleaseStatements();
    sql_ = lines;
    statement_ = ToPositionalStatement(sql_.join(QLatin1Char('\n')));
    // One empty parameter for each entry of Names, at the same index, which ParamByName relies on.
    params_.assign(static_cast<size_t>(statement_.Names.size()), TParam{});
}

TParam& TAdsQuery::ParamByName(const QString& name) {
    for (qsizetype i = 0; i < statement_.Names.size(); ++i)
        if (statement_.Names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return params_[static_cast<size_t>(i)];
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found.").arg(name));
}

void TAdsQuery::Open() {
    if (active_)
        return;
    if (!prepared_)
        prepared_ = Connection().Engine().Prepare(statement_);
    std::vector<QString> params;
    params.reserve(params_.size());
    for (const TParam& param : params_)
        params.push_back(param.AsString);
    // Members change only after Run has succeeded, so a throw leaves the query closed.
    TEngineRows rows = prepared_->Run(params);
    columns_ = std::move(rows.Columns);
    values_ = std::move(rows.Values);
    rowCount_ = rows.RowCount;
    row_ = 0;
    active_ = true;
}

void TAdsQuery::Reopen(std::initializer_list<std::pair<QString, QString>> params) {
    // Open does nothing on an active query, so without this the new values would never run.
    Close();
    for (const auto& [name, value] : params)
        ParamByName(name).AsString = value;
    Open();
}

void TAdsQuery::Close() {
    active_ = false;
    values_.clear();
    rowCount_ = 0;
    row_ = 0;
}

void TAdsQuery::First() {
    row_ = 0;
}

void TAdsQuery::Next() {
    if (row_ < rowCount_)
        ++row_;
}

int TAdsQuery::ColumnIndex(const QString& name) const {
    if (!active_)
        return -1;
    for (int i = 0; i < columns_.size(); ++i)
        if (SameFieldName(columns_.at(i), name))
            return i;
    return -1;
}

TField TAdsQuery::FieldByName(const QString& name) const {
    const int column = ColumnIndex(name);
    if (column < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found.").arg(name));
    // With 3 columns, column 1 of row 2 is at 7. Past the last row a known column reads as empty.
    return Eof() ? TField() : TField(values_[static_cast<size_t>(row_ * columns_.size() + column)]);
}

void TAdsQuery::ReleaseStatements() {
    Close();
    prepared_.reset();
    columns_.clear();
}
