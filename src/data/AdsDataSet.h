#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

class TAdsConnection;

// Field names match without regard to case. Names of different lengths never do, which spares
// most comparisons the case folding.
inline bool SameFieldName(QStringView a, QStringView b) {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// One field value of the current row. NULL reads as the empty string, 0 or no bytes.
class TField {
public:
    TField() = default;
    explicit TField(QVariant value) : value_(std::move(value)) {}

    QString AsString() const { return value_.toString(); }
    int AsInteger() const { return value_.toInt(); }
    QByteArray AsBytes() const { return value_.toByteArray(); }

private:
    QVariant value_;
};

// What queries and tables share: they live on one connection, which tells them to let go of
// their statements when it disconnects.
class TAdsDataSet {
public:
    TAdsDataSet(const TAdsDataSet&) = delete;
    TAdsDataSet& operator=(const TAdsDataSet&) = delete;

protected:
    explicit TAdsDataSet(TAdsConnection& connection);
    virtual ~TAdsDataSet();

    TAdsConnection& Connection() const { return connection_; }

private:
    friend class TAdsConnection;
    virtual void ReleaseStatements() = 0;

    TAdsConnection& connection_;
};
