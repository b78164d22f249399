#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstddef>
#include <vector>

// The values of a result read whole, in order, kept compactly: the texts share one buffer and
// numbers lie in place, so that a large result is a few blocks of memory rather than one for
// each text, and goes at once. A value comes back as it went in, a null value with its type.
class TValueList {
public:
    void reserve(std::size_t count) { cells_.reserve(count); }
    void push_back(const QVariant& value);
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    void clear();

    QVariant operator[](std::size_t i) const;
    QVariant front() const { return (*this)[0]; }
    // Without a copy: whether value i is a text that is not null, and the text.
    bool IsText(std::size_t i) const;
    QStringView TextAt(std::size_t i) const;
    bool IsNull(std::size_t i) const { return cells_[i].Null; }
    int TypeAt(std::size_t i) const { return cells_[i].Type; }

private:
    enum class TKind : unsigned char { Text, NullText, Integer, Real, Other };
    struct TCell {
        int Type;
        TKind Kind;
        bool Null;
        // Text: its place in the buffer; Other: its place among the other values.
        qsizetype Length;
        union {
            qsizetype Offset;
            qint64 Integer;
            double Real;
        };
    };

    std::vector<TCell> cells_;
    std::vector<char16_t> text_;
    // Values of any other type (bytes, dates) as they came.
    std::vector<QVariant> others_;
};
