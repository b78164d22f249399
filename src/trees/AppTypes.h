#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

// The type of a contact-level node of the contacts tree, kept in its Key2 as a decimal number.
enum class TContactType : std::uint8_t { General = 0, Primary = 1, Other = 2 };

// The type that a contact-level node's Key2 holds; none for anything but "0", "1" or "2" read as
// a decimal number.
inline std::optional<TContactType> ContactTypeOfKey(const QString& key2) {
    bool isNumber = false;
    const int value = key2.toInt(&isNumber);
    if (!isNumber || value < 0 || value > 2)
        return std::nullopt;
    return static_cast<TContactType>(value);
}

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

// The bounds of partner, manager, office and group that the contacts Auto Select takes clients
// within, as typed; a pair with an empty bound is left out.
struct TContactRanges {
    QString PartnerStart;
    QString PartnerStop;
    QString ManagerStart;
    QString ManagerStop;
    QString OfficeStart;
    QString OfficeStop;
    QString GroupStart;
    QString GroupStop;
};

// Which clients' contacts the contacts Auto Select adds.
enum class TContactSelectMode { SelectAll, SameAsValidation, Ranges };

// The choice of the contact selection criteria dialog; the ranges count in ranges mode only.
struct TContactCriteria {
    TContactSelectMode Mode = TContactSelectMode::SelectAll;
    TContactRanges Ranges;
};
