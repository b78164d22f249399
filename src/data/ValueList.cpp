/*
 * Packs a sequence of QVariants into one small cell per value plus two side stores, one run of
 * UTF-16 for the texts and one list for types without a compact form. Appending picks the cell's
 * kind; reading switches on that kind to rebuild a QVariant of the original type. Cells refer to
 * the stores by offset, so a store may reallocate as it grows.
 */
#include "ValueList.h"

void TValueList::push_back(const QVariant& value) {
    TCell cell{};
    cell.Type = value.typeId();
    cell.Null = value.isNull();
    if (cell.Null) {
        cell.Kind = TKind::Other;
        cells_.push_back(cell);
        return;
    }
    switch (cell.Type) {
    case QMetaType::QString: {
        const auto* text = static_cast<const QString*>(value.constData());
        // In Qt 6 a QVariant holding a null QString is not itself null, so this case gets past the
        // check above and needs its own kind to stay distinct from an empty text.
        if (text->isNull()) {
            cell.Kind = TKind::NullText;
            break;
        }
        cell.Kind = TKind::Text;
        // Pushing "ab" and then "cde" gives offsets 0 and 2 with lengths 2 and 3, without
        // terminators between them.
        cell.Offset = static_cast<qsizetype>(text_.size());
        cell.Length = text->size();
        text_.insert(text_.end(), reinterpret_cast<const char16_t*>(text->utf16()),
                     reinterpret_cast<const char16_t*>(text->utf16()) + text->size());
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        cell.Kind = TKind::Integer;
        cell.Integer = value.toLongLong();
        break;
    case QMetaType::Double:
        cell.Kind = TKind::Real;
        cell.Real = value.toDouble();
        break;
    default:
        cell.Kind = TKind::Other;
        cell.Offset = static_cast<qsizetype>(others_.size());
        others_.push_back(value);
        break;
    }
    cells_.push_back(cell);
}

void TValueList::clear() {
    // All three go together, because the cells' offsets point into the other two.
    cells_.clear();
    text_.clear();
    others_.clear();
}

QVariant TValueList::operator[](std::size_t i) const {
    const TCell& cell = cells_[i];
    if (cell.Null)
        return QVariant(QMetaType(cell.Type));
    switch (cell.Kind) {
    case TKind::Text:
        // With nothing but empty texts stored, the buffer's data pointer may be null, and a
        // QString built from it would come back null instead of empty.
        if (cell.Length == 0)
            return QString(QLatin1StringView(""));
        return QString(reinterpret_cast<const QChar*>(text_.data() + cell.Offset), cell.Length);
    case TKind::NullText:
        return QString();
    case TKind::Integer:
        switch (cell.Type) {
        case QMetaType::Int:
            return static_cast<int>(cell.Integer);
        case QMetaType::Bool:
            return cell.Integer != 0;
        default:
            return cell.Integer;
        }
    case TKind::Real:
        return cell.Real;
    case TKind::Other:
        break;
    }
    return others_[static_cast<std::size_t>(cell.Offset)];
}

bool TValueList::IsText(std::size_t i) const {
    return cells_[i].Kind == TKind::Text;
}

QStringView TValueList::TextAt(std::size_t i) const {
    const TCell& cell = cells_[i];
    return cell.Kind == TKind::Text ? QStringView(text_.data() + cell.Offset, cell.Length)
                                    : QStringView();
}
