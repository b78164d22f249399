// The handheld's capacity: the size labels, the line under them and the question before a save,
// on both sides of the limit and after a change that crosses it.
#include "ContactDialogsSupport.h"
#include "FileContent.h"
#include "SelectionFixture.h"
#include "TestSettings.h"
#include "ThrownMessage.h"
#include "TreeNodes.h"
#include "TreeViewDriver.h"

#include <QLabel>
#include <QTabWidget>

#include <optional>

namespace {

// The question before an oversized save; the tests expect it as the first box, ahead of the
// message that the data is saved.
const QString CapacityQuestion =
    QStringLiteral("The selection is larger than the handheld can hold. Save it anyway?");

class HandheldCapacity : public SelectionFixture {
protected:
    // One contact client with its General entry and four contacts, all checked: 5000 bytes.
    void SetUp() override {
        // The General entry and R1 to R4 make five entries of 1000 bytes each, so unchecking one
        // brings the estimate to 4000. The limit of 4 kb, 4096 bytes, lies between the two, which
        // lets a single click cross it.
        SelectionFixture::SetUp();
        AddClient(QStringLiteral("C1"));
        for (const char* reference : {"R1", "R2", "R3", "R4"})
            firm.Db.AddContact({.ClientID = QStringLiteral("C1"),
                                .Engagement = QStringLiteral("E1"),
                                .ReferenceNumber = QLatin1String(reference),
                                .FirstName = QStringLiteral("Ann"),
                                .LastName = QLatin1String(reference)});
        StoreSelection({}, {QStringLiteral("C1")});
    }

    // An empty optional leaves the setting out altogether, which is not the same as an empty text.
    // The settings have to be written before Open, which reads them and refuses bad ones.
    std::unique_ptr<TfrmSelection> OpenWithCapacity(const std::optional<QString>& capacity) {
        QVariantMap settings{{QStringLiteral("LocalDataPath"), local.path()}};
        if (capacity)
            settings.insert(QStringLiteral("HandheldCapacityKb"), *capacity);
        WriteTestSettings(settings);
        auto dialog = Open();
        dialog->show();
        // A widget on a page that is not in front counts as not visible, and the tests click into
        // the contacts tree.
        Child<QTabWidget>(*dialog, "pcSelections").setCurrentIndex(1);
        return dialog;
    }

    // Unchecks and checks again the first contact: modified, with the same estimate.
    static void ToggleTwice(TfrmSelection& dialog) {
        // The first client follows three other top nodes, hence index 3. It is expanded first
        // because the box of a node in a collapsed branch cannot be clicked; child 0 is General,
        // so child 1 is the first contact.
        TTreeViewDriver view(Child<TfcTreeView>(dialog, "tvContacts"));
        TCheckTreeNode* client = NodeAt(dialog.ContactsTree(), {3});
        client->Expand();
        view.ClickBox(client->Child(1));
        view.ClickBox(client->Child(1));
    }

    // All three are checked together: a label with the highlight role but no background fill would
    // show light text on the normal background.
    static bool Highlighted(const TfrmSelection& dialog) {
        const QLabel& size = Child<QLabel>(dialog, "lblContactSize");
        return size.autoFillBackground() && size.backgroundRole() == QPalette::Highlight &&
               size.foregroundRole() == QPalette::HighlightedText;
    }
};

} // namespace

// Absent and "0" both mean no limit, as 5000 bytes would exceed a real limit of zero. "5" is 5120
// bytes and just holds the selection, and " 100 " shows that blanks around the number are
// accepted.
TEST_F(HandheldCapacity, BelowTheLimitNothingShowsAndSaveAsksNothing) {
    for (const std::optional<QString>& capacity :
         {std::optional<QString>(), std::optional(QStringLiteral("0")),
          std::optional(QStringLiteral("5")), std::optional(QStringLiteral(" 100 "))}) {
        SCOPED_TRACE(capacity.value_or(QStringLiteral("(absent)")).toStdString());
        auto dialog = OpenWithCapacity(capacity);
        EXPECT_FALSE(Child<QLabel>(*dialog, "lblCapacity").isVisible());
        EXPECT_FALSE(Highlighted(*dialog));
        // Gives the dialog an unsaved change without moving the estimate, so that the save has
        // something to clear.
        ToggleTwice(*dialog);
        TModalAnswerer answerer(PressOK);
        Click(*dialog, "btnSave");
        EXPECT_EQ(answerer.Texts(),
                  QStringList{QStringLiteral("Data saved and ready for hot sync.")});
        EXPECT_FALSE(dialog->Modified());
    }
}

TEST_F(HandheldCapacity, OverTheLimitTheLineShowsAndSaveAsksOnceWithNoAsDefault) {
    // No comes first, so the second round opens on the same stored file as the first.
    const struct {
        const char* What;
        QMessageBox::StandardButton Answer;
        bool Saved;
    } answers[] = {{"No keeps the file", QMessageBox::No, false},
                   {"Yes saves", QMessageBox::Yes, true}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.What);
        auto dialog = OpenWithCapacity(QStringLiteral("4"));
        const QLabel& line = Child<QLabel>(*dialog, "lblCapacity");
        EXPECT_TRUE(line.isVisible());
        // 5000 bytes against 4096: 904 over, shown as the sizes are.
        EXPECT_EQ(line.text(), QStringLiteral("Over the handheld's capacity of 4 kb by 1 kb"));
        EXPECT_TRUE(Highlighted(*dialog));
        // Both size labels are highlighted, although nothing is selected on the Validation tab:
        // the limit is for the whole selection.
        EXPECT_TRUE(Child<QLabel>(*dialog, "lblValidationSize").autoFillBackground());

        ToggleTwice(*dialog);
        // Read after the toggling and before the save, so a difference further down can come from
        // the save alone.
        const QByteArray stored = ReadAll(PalmFile());
        TModalAnswerer answerer([&](QMessageBox& box, qsizetype index) {
            // The first box is the question. A second one appears when the answer was Yes and is
            // the message that the data is saved, which has just to be closed.
            if (index == 0) {
                EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
                EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
                Press(box, answer.Answer);
            } else {
                PressOK(box, index);
            }
        });
        Click(*dialog, "btnSave");
        QStringList expected{CapacityQuestion};
        if (answer.Saved)
            expected << QStringLiteral("Data saved and ready for hot sync.");
        EXPECT_EQ(answerer.Texts(), expected);
        // The file must differ exactly when the answer was Yes; after No the change also stays
        // pending in the dialog.
        EXPECT_EQ(ReadAll(PalmFile()) != stored, answer.Saved);
        EXPECT_EQ(dialog->Modified(), !answer.Saved);
    }
}

TEST_F(HandheldCapacity, AChangeBackBelowTheLimitTakesTheWarningAway) {
    auto dialog = OpenWithCapacity(QStringLiteral("4"));
    TTreeViewDriver view(Child<TfcTreeView>(*dialog, "tvContacts"));
    TCheckTreeNode* client = NodeAt(dialog->ContactsTree(), {3});
    client->Expand();
    // 4000 bytes: within 4096.
    view.ClickBox(client->Child(1));
    EXPECT_FALSE(Child<QLabel>(*dialog, "lblCapacity").isVisible());
    EXPECT_FALSE(Highlighted(*dialog));
    // Back at 5000 bytes the warning has to return, so it follows each change and is not settled
    // once at opening.
    view.ClickBox(client->Child(1));
    EXPECT_TRUE(Child<QLabel>(*dialog, "lblCapacity").isVisible());
    EXPECT_TRUE(Highlighted(*dialog));
}

// No TModalAnswerer is set up here, so the question gets its default answer, No: the file keeps
// its bytes and the dialog stays modified.
TEST_F(HandheldCapacity, UnattendedTheQuestionTakesItsDefaultAndNothingIsSaved) {
    auto dialog = OpenWithCapacity(QStringLiteral("4"));
    ToggleTwice(*dialog);
    const QByteArray stored = ReadAll(PalmFile());
    Click(*dialog, "btnSave");
    EXPECT_EQ(ReadAll(PalmFile()), stored);
    EXPECT_TRUE(dialog->Modified());
}

TEST_F(HandheldCapacity, ABadValueIsRefusedNamingTheSetting) {
    // A negative number, a fraction, a word and an empty text are each refused at opening. The
    // empty text shows that a setting that is present but blank does not pass for an absent one.
    for (const char* value : {"-1", "4.5", "four", ""}) {
        SCOPED_TRACE(value);
        WriteTestSettings({{QStringLiteral("LocalDataPath"), local.path()},
                           {QStringLiteral("HandheldCapacityKb"), QString::fromUtf8(value)}});
        const QString message = ThrownMessage<EConfigError>([&] { Open(); });
        EXPECT_TRUE(message.contains(QLatin1String("\"HandheldCapacityKb\"")))
            << message.toStdString();
    }
}
