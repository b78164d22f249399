/*
 * Checks what a grid needs from a table: reading rows by number without moving the current row,
 * turning bookmarks into row numbers and back, fields calculated by a hook, and notices to
 * observers. The fixture seeds four clients whose name order is the reverse of their ID order, so
 * a change of index shows in the row numbers. Row numbers count from 0 within the current order
 * and filter, and a closed table has none. Calculated values are made at the first read and kept
 * until the table is read anew; notices held back while controls are disabled shrink to one at
 * most.
 */
#include "AdsTable.h"
#include "Exception.h"
#include "ModuleFixture.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

class TRecordingObserver : public TAdsTableObserver {
public:
    void TableOpened() override { events_.append(QStringLiteral("opened")); }
    void TableClosed() override { events_.append(QStringLiteral("closed")); }
    void CurrentRowChanged(int row) override { events_.append(QStringLiteral("row %1").arg(row)); }

    // Hands over the list and empties it in one step, so that the next call returns just what came
    // since this one.
    QStringList Take() { return std::exchange(events_, {}); }
    bool Quiet() const { return events_.isEmpty(); }

private:
    QStringList events_;
};

class TableGridTest : public ::testing::TestWithParam<TFirmEngine> {
protected:
    // The table is still closed here; it reads these rows when a test opens it. C2 alone has a
    // dropped date, so filtering takes one row from the middle of either order and leaves C1, C3,
    // C4 by ID and C4, C3, C1 by name.
    void SetUp() override {
        firm.Db.AddClient({.ClientID = QStringLiteral("C1"),
                           .Engagement = QStringLiteral("E1"),
                           .NameSort = QStringLiteral("DEAN"),
                           .Name1 = QStringLiteral("Dean"),
                           .Name2 = QStringLiteral("Tax")});
        firm.Db.AddClient({.ClientID = QStringLiteral("C2"),
                           .Engagement = QStringLiteral("E1"),
                           .NameSort = QStringLiteral("COLE"),
                           .Name1 = QStringLiteral("Cole"),
                           .DroppedDate = QStringLiteral("2021-06-30")});
        firm.Db.AddClient({.ClientID = QStringLiteral("C3"),
                           .Engagement = QStringLiteral("E1"),
                           .NameSort = QStringLiteral("BAKER"),
                           .Name1 = QStringLiteral("Baker")});
        firm.Db.AddClient({.ClientID = QStringLiteral("C4"),
                           .Engagement = QStringLiteral("E1"),
                           .NameSort = QStringLiteral("ADAMS"),
                           .Name1 = QStringLiteral("Adams")});
    }

    static QString Id(const TAdsTable& table, int row) {
        return table.FieldAt(row, QStringLiteral("ClientID")).AsString();
    }

    // The order of declaration matters: the module is built on the folder of the firm, and the
    // reference points into the module.
    TTempFirm firm{GetParam()};
    TConnectedModule module{firm.Folder()};
    TAdsTable& clients = module->tblClients;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TableGridTest,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

TEST_P(TableGridTest, RowsAreReadByNumberWithoutMovingTheCurrentRow) {
    EXPECT_EQ(clients.RecordCount(), 0);
    EXPECT_EQ(clients.RecNo(), -1);
    EXPECT_THROW(clients.FieldAt(0, QStringLiteral("ClientID")), EDatabaseError);
    EXPECT_THROW(clients.SetRecNo(0), EDatabaseError);

    clients.Open();
    ASSERT_EQ(clients.RecordCount(), 4);
    EXPECT_EQ(clients.RecNo(), 0);
    EXPECT_EQ(Id(clients, 2), QStringLiteral("C3"));
    // Name is put together from Name1 and Name2 with a dash between them; Adams has no Name2 and
    // so gets no dash.
    EXPECT_EQ(clients.FieldAt(0, QStringLiteral("name")).AsString(), QStringLiteral("Dean - Tax"));
    EXPECT_EQ(clients.FieldAt(3, QStringLiteral("Name")).AsString(), QStringLiteral("Adams"));
    EXPECT_EQ(clients.RecNo(), 0);
    EXPECT_EQ(clients.FieldByName(QStringLiteral("ClientID")).AsString(), QStringLiteral("C1"));
    // The valid rows are 0 to 3, so -1 and 4 are the nearest numbers outside on either side.
    for (const int outside : {-1, 4})
        EXPECT_EQ(ThrownMessage<EDatabaseError>(
                      [&] { clients.FieldAt(outside, QStringLiteral("ClientID")); }),
                  QStringLiteral("Table 'CLIENT' has no row %1 (it has 4).").arg(outside));
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { clients.FieldAt(1, QStringLiteral("Partner")); }),
              QStringLiteral("Field 'Partner' not found."));

    clients.SetRecNo(3);
    EXPECT_EQ(clients.RecNo(), 3);
    EXPECT_EQ(clients.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Adams"));
    // A refused row number leaves the current row at 3.
    EXPECT_THROW(clients.SetRecNo(4), EDatabaseError);
    EXPECT_THROW(clients.SetRecNo(-1), EDatabaseError);
    EXPECT_EQ(clients.RecNo(), 3);

    clients.Close();
    EXPECT_EQ(clients.RecordCount(), 0);
    EXPECT_EQ(clients.RecNo(), -1);
}

TEST_P(TableGridTest, BookmarksOfRowsAndRowsOfBookmarksFollowOrderAndFilter) {
    clients.Open();
    const TBookmark cole = clients.BookmarkAt(1);
    const TBookmark baker = clients.BookmarkAt(2);
    EXPECT_EQ(clients.RowOfBookmark(cole), 1);
    EXPECT_THROW(clients.BookmarkAt(4), EDatabaseError);

    // Changing the index of an open table reorders it at once: Baker moves from row 2 to row 1 and
    // Cole from 1 to 2, while their bookmarks stay the same values.
    clients.SetIndexName(QStringLiteral("BYNAME"));
    EXPECT_EQ(clients.RowOfBookmark(baker), 1);
    EXPECT_EQ(clients.RowOfBookmark(cole), 2);
    EXPECT_EQ(clients.BookmarkAt(1), baker);
    // The dropped client is filtered out: its bookmark has no row, and is no error.
    clients.SetFiltered(true);
    EXPECT_EQ(clients.RowOfBookmark(cole), -1);
    EXPECT_EQ(clients.RowOfBookmark(baker), 1);
    // A bookmark that belongs to no row is answered with -1 as well, unlike BookmarkAt, which
    // throws for a row that does not exist.
    EXPECT_EQ(clients.RowOfBookmark(-7), -1);
    clients.Close();
    EXPECT_EQ(clients.RowOfBookmark(baker), -1);
}

// A table of the clients by name with one calculated field, whose hook the test sets.
class CalculatedFieldTest : public TableGridTest {
protected:
    void SetUp() override {
        TableGridTest::SetUp();
        table.SetTableName(QStringLiteral("CLIENT"));
        // In this order the rows are Adams 0, Baker 1, Cole 2 and Dean 3, the numbers the tests
        // below use.
        table.SetIndexName(QStringLiteral("BYNAME"));
        table.SetFieldList({QStringLiteral("ClientID"), QStringLiteral("Name1")});
        table.AddCalcField(QStringLiteral("Shown"), 10);
    }

    QString Shown(int row) const { return table.FieldAt(row, QStringLiteral("Shown")).AsString(); }

    TAdsTable table{module->AdsConn};
};

INSTANTIATE_TEST_SUITE_P(Engines, CalculatedFieldTest,
                         ::testing::Values(TFirmEngine::Embedded, TFirmEngine::Server),
                         ::testing::PrintToStringParamName());

TEST_P(CalculatedFieldTest, EachRowIsCalculatedOnceAtTheFirstReadOfItsFieldsNotAtOpening) {
    QStringList calculated;
    // The hook notes the name of the row it runs for, so the list shows both how often and in
    // which order rows were calculated. It captures locals by reference, so the table may not
    // calculate a row after the test body ends.
    table.OnCalcFields = [&](TAdsTable& t) {
        const QString name = t.FieldByName(QStringLiteral("Name1")).AsString();
        calculated.append(name);
        t.SetCalcField(QStringLiteral("shown"), name.toUpper() + QLatin1Char('!'));
    };
    table.Open();
    EXPECT_TRUE(calculated.isEmpty());
    // Reading the other fields calculates nothing.
    EXPECT_EQ(Id(table, 2), QStringLiteral("C2"));
    EXPECT_TRUE(calculated.isEmpty());

    // A row read by number is calculated as the current row, which stays where it was.
    EXPECT_EQ(Shown(2), QStringLiteral("COLE!"));
    EXPECT_EQ(calculated, QStringList{QStringLiteral("Cole")});
    EXPECT_EQ(table.RecNo(), 0);
    QStringList shown;
    // Reading by number, walking and searching give nine values from the same stored results: Cole
    // is already there, and the hook runs once more for each of Adams, Baker and Dean.
    for (int row = 0; row < table.RecordCount(); ++row)
        shown.append(Shown(row));
    for (table.First(); !table.Eof(); table.Next())
        shown.append(table.FieldByName(QStringLiteral("Shown")).AsString());
    table.FindKey({QStringLiteral("cole")});
    shown.append(table.FieldByName(QStringLiteral("Shown")).AsString());
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("ADAMS!"), QStringLiteral("BAKER!"), QStringLiteral("COLE!"),
                     QStringLiteral("DEAN!"), QStringLiteral("ADAMS!"), QStringLiteral("BAKER!"),
                     QStringLiteral("COLE!"), QStringLiteral("DEAN!"), QStringLiteral("COLE!")}));
    EXPECT_EQ(calculated, (QStringList{QStringLiteral("Cole"), QStringLiteral("Adams"),
                                       QStringLiteral("Baker"), QStringLiteral("Dean")}));

    // A new reading calculates anew.
    table.Close();
    table.Open();
    // This is the fifth call of the hook: closing dropped the four stored results, so Dean is
    // calculated again.
    EXPECT_EQ(Shown(3), QStringLiteral("DEAN!"));
    EXPECT_EQ(calculated.size(), 5);
    // An index field outside the field list is held for searching, not readable.
    EXPECT_THROW(table.FieldByName(QStringLiteral("NameSort")), EDatabaseError);
}

TEST_P(CalculatedFieldTest, AnErrorOfTheHookIsThrownAtEveryReadOfThatRowsFields) {
    int calls = 0;
    table.OnCalcFields = [&](TAdsTable& t) {
        ++calls;
        const QString name = t.FieldByName(QStringLiteral("Name1")).AsString();
        if (name == QStringLiteral("Baker"))
            throw EDatabaseError(QStringLiteral("Baker's name cannot be shown."));
        t.SetCalcField(QStringLiteral("Shown"), name);
    };
    EXPECT_NO_THROW(table.Open());
    const QString message = QStringLiteral("Baker's name cannot be shown.");
    // The error is kept with the row like a value: three reads, two by number and one as the
    // current row, throw the same message from a single run of the hook.
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { Shown(1); }), message);
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { Shown(1); }), message);
    table.SetRecNo(1);
    EXPECT_EQ(ThrownMessage<EDatabaseError>([&] { table.FieldByName(QStringLiteral("Shown")); }),
              message);
    EXPECT_EQ(calls, 1);
    // The row's other fields and the other rows read as ever.
    EXPECT_EQ(table.FieldByName(QStringLiteral("Name1")).AsString(), QStringLiteral("Baker"));
    EXPECT_EQ(Shown(0), QStringLiteral("Adams"));
    EXPECT_EQ(Shown(2), QStringLiteral("Cole"));
}

TEST_P(CalculatedFieldTest, AHookReadingItsOwnRowsCalculatedFieldGetsWhatItHasSet) {
    QStringList seen;
    int calls = 0;
    table.OnCalcFields = [&](TAdsTable& t) {
        // Bounds the recursion: if reading its own field started the hook again, the test would
        // end with this error instead of exhausting the stack.
        if (++calls > 10)
            throw EDatabaseError(QStringLiteral("The hook runs again and again."));
        seen.append(t.FieldByName(QStringLiteral("Shown")).AsString());
        t.SetCalcField(QStringLiteral("Shown"), t.FieldByName(QStringLiteral("Name1")).AsString());
        seen.append(t.FieldAt(t.RecNo(), QStringLiteral("Shown")).AsString());
        // Another row read from within is calculated as its own current row.
        if (t.RecNo() == 0)
            seen.append(t.FieldAt(3, QStringLiteral("Shown")).AsString());
    };
    table.Open();
    // Row 0 reads empty, sets Adams and reads it back, then asks for row 3. That runs the hook a
    // second time with row 3 as its current row, where it reads empty and then Dean, and the outer
    // run gets Dean as the result. That makes five entries from two calls, with row 0 current
    // again at the end.
    EXPECT_EQ(Shown(0), QStringLiteral("Adams"));
    EXPECT_EQ(seen, (QStringList{QString(), QStringLiteral("Adams"), QString(),
                                 QStringLiteral("Dean"), QStringLiteral("Dean")}));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(table.RecNo(), 0);
}

TEST_P(TableGridTest, ObserversHearOfOpeningClosingAndMovesButNothingWhileDisabled) {
    TRecordingObserver observer;
    clients.AddObserver(&observer);
    TBookmark second = 0;
    // The steps build on each other: one starts from the table as the one before left it, and Take
    // empties the list between them. The bookmark is filled in by one step and used by a later
    // one.
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList events;
    } steps[] = {
        {"open", [&] { clients.Open(); }, {QStringLiteral("opened")}},
        {"first on the first row", [&] { clients.First(); }, {}},
        {"next",
         [&] {
             clients.Next();
             second = clients.GetBookmark();
         },
         {QStringLiteral("row 1")}},
        {"last", [&] { clients.Last(); }, {QStringLiteral("row 3")}},
        {"next past the end", [&] { clients.Next(); }, {}},
        {"exact key", [&] { clients.FindKey({QStringLiteral("C1")}); }, {QStringLiteral("row 0")}},
        {"a key not held", [&] { clients.FindKey({QStringLiteral("C9")}); }, {}},
        {"nearest key",
         [&] { clients.FindNearest(QStringLiteral("C3")); },
         {QStringLiteral("row 2")}},
        {"bookmark", [&] { clients.GotoBookmark(second); }, {QStringLiteral("row 1")}},
        {"row number", [&] { clients.SetRecNo(3); }, {QStringLiteral("row 3")}},
        {"another order",
         [&] { clients.SetIndexName(QStringLiteral("BYNAME")); },
         {QStringLiteral("opened")}},
        {"another filter", [&] { clients.SetFiltered(true); }, {QStringLiteral("opened")}},
        {"moves while disabled, nested",
         [&] {
             // The table stands on row 0 after the filter reopened it. Ending the inner guard
             // releases nothing; when the outer one ends, the two moves arrive as one notice of
             // the final row, 2.
             TControlsDisabledGuard outer(clients);
             {
                 TControlsDisabledGuard inner(clients);
                 clients.Next();
             }
             clients.Next();
             EXPECT_TRUE(observer.Quiet());
         },
         {QStringLiteral("row 2")}},
        {"moves that come back while disabled",
         [&] {
             // What counts is the row before and after the suspension: from 2 to 0 and back to 2
             // is no move.
             TControlsDisabledGuard quiet(clients);
             clients.First();
             clients.SetRecNo(2);
         },
         {}},
        {"reopen and move while disabled",
         [&] {
             TControlsDisabledGuard quiet(clients);
             // An opening outweighs the move after it, so observers get no separate notice of the
             // row.
             clients.SetIndexName(QStringLiteral("PRIMARY"));
             clients.Last();
         },
         {QStringLiteral("opened")}},
        {"closed while disabled",
         [&] {
             TControlsDisabledGuard quiet(clients);
             clients.Close();
             clients.Open();
             clients.Close();
         },
         {QStringLiteral("closed")}},
        {"a failed opening",
         [&] {
             // The table is closed here, so naming an unknown index fails at Open and not at once.
             // The failed Open tells observers nothing.
             clients.SetIndexName(QStringLiteral("NOSUCH"));
             EXPECT_THROW(clients.Open(), EDatabaseError);
             clients.SetIndexName(QStringLiteral("PRIMARY"));
         },
         {}},
        {"open again", [&] { clients.Open(); }, {QStringLiteral("opened")}},
        {"disconnect", [&] { module->AdsConn.SetIsConnected(false); }, {QStringLiteral("closed")}},
        {"removed",
         [&] {
             module->AdsConn.SetIsConnected(true);
             // Removing the observer ends the notices though the table goes on to open and move.
             // It also has to happen before the local observer goes out of scope, since the table
             // outlives it.
             clients.RemoveObserver(&observer);
             clients.Open();
             clients.Last();
         },
         {}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(observer.Take(), step.events) << step.what;
    }
}

TEST_P(TableGridTest, AnObserverMayRemoveItselfWhileItIsTold) {
    // Removes itself from inside the notice. The observer added after it must still hear of that
    // same opening, and the move to row 1 must reach that one alone.
    struct TLeaving : TRecordingObserver {
        TAdsTable* table = nullptr;
        void TableOpened() override {
            TRecordingObserver::TableOpened();
            table->RemoveObserver(this);
        }
    } leaving;
    leaving.table = &clients;
    TRecordingObserver staying;
    clients.AddObserver(&leaving);
    clients.AddObserver(&staying);
    clients.Open();
    clients.Next();
    EXPECT_EQ(leaving.Take(), QStringList{QStringLiteral("opened")});
    EXPECT_EQ(staying.Take(), (QStringList{QStringLiteral("opened"), QStringLiteral("row 1")}));
    clients.RemoveObserver(&staying);
}
