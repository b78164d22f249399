#pragma once

#include "AdsTable.h"

#include <QDialog>
#include <QList>

class TfrmClientLookup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClientLookup(QWidget* parent = nullptr);
    // After OK: the rows the user selected, as bookmarks, in the order the user selected them.
    QList<TBookmark> SelectedBookmarks() const { return {}; }
};
