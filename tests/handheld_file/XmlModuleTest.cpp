/*
 * Checks TXmlModule, which saves the checked clients, projects, tasks and contacts of a firm's
 * folder as one "database" section of an XML document in a passphrase-protected file, and restores
 * them into check trees. The fixture holds a small firm, the trees and options, and the module
 * under test. A test fills the trees, calls Save and looks at the result through SavedText or
 * Section, or it plants a file with WritePalmFile and calls Load. A save builds on the file as it
 * stands, so sections of other folders, changes by other writers and unreadable files matter as
 * much as the module's own section. The last tests cover a strict XML reader, values that XML
 * cannot hold, and large selections.
 */
#include "CheckTree.h"
#include "DataDocument.h"
#include "Exception.h"
#include "FileSizeLimit.h"
#include "ModuleFixture.h"
#include "PugiAllocations.h"
#include "ReadingStep.h"
#include "Reaper.h"
#include "ReaperGate.h"
#include "TestSettings.h"
#include "ThrownMessage.h"
#include "TreeFunctions.h"
#include "TreeNodes.h"
#include "UniversalPath.h"
#include "dmXml.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Used both by the modules under test and by the fixture's own TDataDocument objects. They must
// agree, or SavedText could not read what a module wrote.
const QByteArray Passphrase = "xml-module-test-passphrase";

// A small firm: two clients with projects, tasks and contacts, and a third without any.
class XmlModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The module is given everything it needs: it reads no settings.
        WriteTestSettings({});
        AddClient(QStringLiteral("C1"), QStringLiteral("E1"), QStringLiteral("Acme"));
        AddClient(QStringLiteral("C2"), QStringLiteral("E1"), QStringLiteral("Baker"));
        AddClient(QStringLiteral("C3"), QStringLiteral("E1"), QStringLiteral("Crane"));
        // C3 is left out, so that one client has neither projects nor contacts and gives an
        // element without children. Each of the other two has two projects with two tasks each:
        // seven nodes with the client itself, a number the counts below rely on.
        for (const QString& client : {QStringLiteral("C1"), QStringLiteral("C2")}) {
            for (const QString& project : {QStringLiteral("P1"), QStringLiteral("P2")}) {
                firm.Db.AddProject({.ClientID = client,
                                    .Engagement = QStringLiteral("E1"),
                                    .Project = project,
                                    .Name = QStringLiteral("Audit")});
                for (const QString& task : {QStringLiteral("T1"), QStringLiteral("T2")})
                    firm.Db.AddTask({.ClientID = client,
                                     .Engagement = QStringLiteral("E1"),
                                     .Project = project,
                                     .TaskID = task,
                                     .Name = QStringLiteral("Work")});
            }
            firm.Db.AddContact({.ClientID = client,
                                .Engagement = QStringLiteral("E1"),
                                .ReferenceNumber = QStringLiteral("11"),
                                .PrimaryContact = QStringLiteral("P"),
                                .FirstName = QStringLiteral("Ann"),
                                .LastName = QStringLiteral("Lee")});
            firm.Db.AddContact({.ClientID = client,
                                .Engagement = QStringLiteral("E1"),
                                .ReferenceNumber = QStringLiteral("12"),
                                .FirstName = QStringLiteral("Bob"),
                                .LastName = QStringLiteral("Ray")});
        }
        module = std::make_unique<TConnectedModule>(firm.Folder());
    }
    void TearDown() override {
        // Destroys the connected module before the fixture's members, the firm among them, are
        // destroyed.
        module.reset();
        WriteTestSettings({});
    }

    void AddClient(const QString& id, const QString& engagement, const QString& name) {
        firm.Db.AddClient({.ClientID = id, .Engagement = engagement, .Name1 = name});
    }

    QString PalmFile() const { return TXmlModule::PalmFile(local.path()); }

    // Reads the file anew with a document of its own, so it shows what is on disk and not what a
    // module remembers. An invalid file fails the test, but the content is still returned.
    QByteArray SavedText() const {
        TDataDocument document(Passphrase);
        document.LoadFromFile(PalmFile());
        EXPECT_TRUE(document.Valid());
        return document.Content();
    }

    void WritePalmFile(const QByteArray& text) const {
        // A test may plant a file before any save, when the PDA folder does not exist yet.
        QDir(local.path()).mkpath(QStringLiteral("PDA"));
        // The container is valid whatever the text is, so a test can plant broken XML that is
        // found only after the digest has matched.
        TDataDocument(Passphrase).SaveToFile(PalmFile(), text);
    }

    // The saved section of the firm's folder, parsed.
    pugi::xml_node Section(pugi::xml_document& document) const {
        // The text may go out of scope, since load_buffer parses a copy of it. The returned node
        // points into the caller's document, which must outlive it.
        const QByteArray text = SavedText();
        // parse_full keeps comments, processing instructions and the declaration, which pugixml
        // drops by default; the tests that look for a kept comment need them.
        EXPECT_TRUE(document.load_buffer(text.constData(), static_cast<size_t>(text.size()),
                                         pugi::parse_full));
        // Matches the folder's path only and returns the first section that has it, whoever its
        // user is.
        for (pugi::xml_node section : document.child("palmdata").children("database"))
            if (QString::fromUtf8(section.attribute("path").value()) == SectionPath())
                return section;
        // A null node. Asking it for children gives null nodes again, so a chain of calls on a
        // missing section ends in a failed expectation and not in a crash.
        return {};
    }

    QString SectionPath() const { return TXmlModule::SectionPath(firm.Folder()); }

    std::unique_ptr<TXmlModule> ModuleOf(const QString& user) const {
        return std::make_unique<TXmlModule>(local.path(), user, Passphrase);
    }

    // Saves the fixture's trees with whatever module `xml` holds at that moment; a test changes
    // the user by putting another module there first.
    void Save() { xml->SaveSelection(firm.Folder(), validation, contacts, options); }

    // Gives a value when the file exists but cannot be read, and none after an ordinary load. The
    // trees are passed in, so a test can load beside the fixture's own.
    std::optional<TUnreadableFile> Load(TCheckTree& v, TCheckTree& c, TContactOptions& o) {
        return xml->LoadSelection(**module, firm.Folder(), v, c, o);
    }

    // Never null: a child that is not there throws, which fails the test with what was missing.
    static TCheckTreeNode* Child(TCheckTreeNode* node, const QString& key1) {
        // A null parent is reported as well, so nested calls such as Child(Child(client, project),
        // task) name the first step that failed.
        if (!node)
            throw std::invalid_argument("no node to look for child " + key1.toStdString() + " in");
        // Looks at direct children only and compares the first key alone; of several children with
        // that key it returns the first.
        for (TCheckTreeNode* child = node->FirstChild(); child; child = child->NextSibling())
            if (child->Key1() == key1)
                return child;
        throw std::runtime_error(node->Text().toStdString() + " has no child " +
                                 key1.toStdString());
    }

    QTemporaryDir local;
    TTempFirm firm;
    std::unique_ptr<TConnectedModule> module;
    TCheckTree validation;
    TCheckTree contacts;
    TContactOptions options;
    // Has to stay below `local`: members are initialised in the order they are declared, and
    // ModuleOf reads that folder's path.
    std::unique_ptr<TXmlModule> xml = ModuleOf(QStringLiteral("E001"));
};

} // namespace

TEST_F(XmlModuleTest, AFirstSaveWritesTheWholeDocument) {
    // The helper adds the client together with its projects and tasks from the firm, which is why
    // Child finds P1, P2 and their tasks without the test adding them.
    TCheckTreeNode* acme = AddValidationClient(**module, validation, QStringLiteral("Acme"),
                                               QStringLiteral("C1"), QStringLiteral("E1"), false);
    Child(acme, QStringLiteral("P2"))->SetChecked(true);
    Child(Child(acme, QStringLiteral("P2")), QStringLiteral("T1"))->SetChecked(true);
    // A checked task under an unchecked project is not written.
    Child(Child(acme, QStringLiteral("P1")), QStringLiteral("T2"))->SetChecked(true);
    // Nothing is checked below Baker. The client is still written, as an element without children,
    // since being in the tree is what selects a client.
    AddValidationClient(**module, validation, QStringLiteral("Baker"), QStringLiteral("C2"),
                        QStringLiteral("E1"), false);
    TCheckTreeNode* baker = AddContactClient(**module, contacts, QStringLiteral("Baker"),
                                             QStringLiteral("C2"), QStringLiteral("E1"), false);
    // The entry with key 0 is written as type "general" and the contact with reference number 12
    // as type "other".
    Child(baker, QStringLiteral("0"))->SetChecked(true);
    Child(baker, QStringLiteral("12"))->SetChecked(true);
    AddContactClient(**module, contacts, QStringLiteral("Crane"), QStringLiteral("C3"),
                     QStringLiteral("E1"), false);
    options = {.IncludeNote = true,
               .UseClientInfo = false,
               .Custom1 = QStringLiteral("CLIENT.PARTNER"),
               .Custom2 = QString(),
               .Custom3 = QStringLiteral("CLNTCUS.Region"),
               .Custom4 = QString()};
    Save();

    // Compared as a whole, white space included. The declaration ends with CR LF and the other
    // lines with LF, nothing follows the closing tag, and an empty custom text is written as a
    // pair of tags while an empty client closes itself.
    const QString expected = QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                                            "<palmdata version=\"5.3\">\n"
                                            "  <database user=\"E001\" path=\"%1\">\n"
                                            "    <settings>\n"
                                            "      <contacts>\n"
                                            "        <includenote>1</includenote>\n"
                                            "        <useclientinfo>0</useclientinfo>\n"
                                            "        <custom1>CLIENT.PARTNER</custom1>\n"
                                            "        <custom2></custom2>\n"
                                            "        <custom3>CLNTCUS.Region</custom3>\n"
                                            "        <custom4></custom4>\n"
                                            "      </contacts>\n"
                                            "    </settings>\n"
                                            "    <clients>\n"
                                            "      <client cid=\"C1\" engagement=\"E1\">\n"
                                            "        <project pid=\"P2\">\n"
                                            "          <task tid=\"T1\" />\n"
                                            "        </project>\n"
                                            "      </client>\n"
                                            "      <client cid=\"C2\" engagement=\"E1\" />\n"
                                            "    </clients>\n"
                                            "    <contacts>\n"
                                            "      <contact cid=\"C2\" engagement=\"E1\">\n"
                                            "        <info type=\"general\" ref=\"0\" />\n"
                                            "        <info type=\"other\" ref=\"12\" />\n"
                                            "      </contact>\n"
                                            "      <contact cid=\"C3\" engagement=\"E1\" />\n"
                                            "    </contacts>\n"
                                            "  </database>\n"
                                            "</palmdata>")
                                 .arg(SectionPath());
    EXPECT_EQ(QString::fromUtf8(SavedText()), expected);
    EXPECT_EQ(SectionPath(), QStringLiteral("path:") + UniversalFolder(firm.Folder()));
}

TEST_F(XmlModuleTest, EmptyTreesWriteOnlyTheSettings) {
    // The contacts tree holds only its three fixed nodes once its last client is gone.
    TCheckTreeNode* crane = AddContactClient(**module, contacts, QStringLiteral("Crane"),
                                             QStringLiteral("C3"), QStringLiteral("E1"), true);
    // Goes through add and delete because a tree in this state still has nodes. A save that only
    // asked whether the tree is empty would write an empty contacts list.
    contacts.Delete(crane);
    ASSERT_EQ(contacts.Count(), 3);
    Save();
    pugi::xml_document document;
    const pugi::xml_node section = Section(document);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section.child("settings").child("contacts").child("includenote"));
    EXPECT_FALSE(section.child("clients"));
    EXPECT_FALSE(section.child("contacts"));
    // The settings are the only child, so an element of any other name would be noticed too.
    EXPECT_EQ(std::distance(section.begin(), section.end()), 1);
}

TEST_F(XmlModuleTest, SavingTakesOverTheFoldersSectionAndKeepsTheOthers) {
    // Three sections: another folder's, this folder's under user A, and one of E001 for a third
    // folder. The folder's path, not the user, has to pick the section to replace, so only the
    // middle one may change.
    WritePalmFile(
        QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                       "<palmdata version=\"5.1\">"
                       "<database user=\"X9\" path=\"path:/other/firm\"><settings/><clients>"
                       "<client cid=\"Z\" engagement=\"1\"/></clients></database>"
                       "<database user=\"A\" path=\"%1\"><clients><client cid=\"C9\" "
                       "engagement=\"E9\"/></clients></database><!-- kept -->"
                       "<database user=\"E001\" path=\"path:/third\"/>"
                       "</palmdata>")
            .arg(SectionPath())
            .toUtf8());
    AddValidationClient(**module, validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                        QStringLiteral("E1"), false);
    Save();

    pugi::xml_document document;
    const pugi::xml_node section = Section(document);
    ASSERT_TRUE(section);
    const pugi::xml_node palmdata = document.child("palmdata");
    // The version of an existing document stays. Only a new document gets 5.3.
    EXPECT_STREQ(palmdata.attribute("version").value(), "5.1");
    EXPECT_STREQ(
        palmdata.find_child([](pugi::xml_node n) { return n.type() == pugi::node_comment; })
            .value(),
        " kept ");
    std::vector<std::string> users;
    for (pugi::xml_node database : palmdata.children("database"))
        users.emplace_back(database.attribute("user").value());
    // The middle section has changed hands from A to E001 and kept its place between the other
    // two.
    EXPECT_EQ(users, (std::vector<std::string>{"X9", "E001", "E001"}));
    EXPECT_STREQ(section.child("clients").child("client").attribute("cid").value(), "C1");
    // The old client C9 is gone: the section's content is replaced, not merged with the new
    // selection.
    EXPECT_FALSE(section.child("clients").child("client").next_sibling());
    EXPECT_STREQ(palmdata.first_child().child("clients").child("client").attribute("cid").value(),
                 "Z");

    // The previous owner of the section now finds nothing.
    xml = ModuleOf(QStringLiteral("A"));
    TCheckTree v, c;
    TContactOptions o;
    // A load wants both the folder and the user to match, while a save goes by the folder alone.
    Load(v, c, o);
    EXPECT_EQ(v.Count(), 0);
}

// A load keeps only what the save builds on: the section that the save takes over is the first
// of the folder, whichever section the load read.
TEST_F(XmlModuleTest, ASaveAfterALoadTakesOverTheFirstSectionOfTheFolderAndKeepsTheRest) {
    // Two sections for one folder: the first belongs to A, the second to E001. A load as E001
    // reads the second, while a save takes over the first.
    WritePalmFile(QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                                 "<palmdata version=\"5.2\"><!-- first -->"
                                 "<database user=\"A\" path=\"%1\"><clients><client cid=\"C9\" "
                                 "engagement=\"E9\"/></clients></database>"
                                 "<database user=\"E001\" path=\"%1\"><clients><client "
                                 "cid=\"C2\" engagement=\"E1\"><project pid=\"P2\"/></client>"
                                 "</clients></database></palmdata>")
                      .arg(SectionPath())
                      .toUtf8());
    Load(validation, contacts, options);
    // Only C2 was loaded: the root, the client, its two projects and their four tasks make 1 + 1 +
    // 2 + 4 = 8 nodes.
    ASSERT_EQ(validation.Count(), 8);
    EXPECT_TRUE(Child(Child(validation.FirstNode(), QStringLiteral("C2")), QStringLiteral("P2"))
                    ->Checked());
    Save();

    pugi::xml_document document;
    ASSERT_TRUE(Section(document));
    const pugi::xml_node palmdata = document.child("palmdata");
    EXPECT_STREQ(palmdata.attribute("version").value(), "5.2");
    EXPECT_STREQ(palmdata.first_child().value(), " first ");
    const pugi::xml_node first = palmdata.child("database");
    // A's section now belongs to E001 and holds the selection that was loaded from the second one.
    EXPECT_STREQ(first.attribute("user").value(), "E001");
    EXPECT_STREQ(first.child("clients").child("client").attribute("cid").value(), "C2");
    const pugi::xml_node second = first.next_sibling("database");
    EXPECT_STREQ(second.attribute("user").value(), "E001");
    EXPECT_STREQ(second.child("clients").child("client").attribute("cid").value(), "C2");
    EXPECT_STREQ(second.child("clients").child("client").child("project").attribute("pid").value(),
                 "P2");
    // The planted section had no settings, and a section that is saved always gets them, as a save
    // with empty trees shows. Their absence proves that the second section was left as it was.
    EXPECT_FALSE(second.child("settings"));
    EXPECT_FALSE(second.next_sibling());
}

TEST_F(XmlModuleTest, LoadingRestoresTheSavedChecksAndSavingAgainChangesNothing) {
    TCheckTreeNode* acme = AddValidationClient(**module, validation, QStringLiteral("Acme"),
                                               QStringLiteral("C1"), QStringLiteral("E1"), false);
    Child(acme, QStringLiteral("P1"))->SetChecked(true);
    Child(Child(acme, QStringLiteral("P1")), QStringLiteral("T2"))->SetChecked(true);
    AddValidationClient(**module, validation, QStringLiteral("Crane"), QStringLiteral("C3"),
                        QStringLiteral("E1"), false);
    TCheckTreeNode* acmeContacts =
        AddContactClient(**module, contacts, QStringLiteral("Acme"), QStringLiteral("C1"),
                         QStringLiteral("E1"), false);
    Child(acmeContacts, QStringLiteral("11"))->SetChecked(true);
    options = {.IncludeNote = false,
               .UseClientInfo = true,
               .Custom1 = QString(),
               .Custom2 = QStringLiteral("CLIENT.MANAGER"),
               .Custom3 = QString(),
               .Custom4 = QString()};
    Save();
    const QByteArray first = SavedText();

    TCheckTree loadedValidation, loadedContacts;
    TContactOptions loadedOptions;
    EXPECT_FALSE(Load(loadedValidation, loadedContacts, loadedOptions));
    // Fatal on purpose: the loop below walks both trees in step and would follow a null pointer if
    // the loaded tree were shorter.
    ASSERT_EQ(loadedValidation.Count(), validation.Count());
    for (TCheckTreeNode *a = validation.FirstNode(), *b = loadedValidation.FirstNode(); a;
         a = a->NextNode(), b = b->NextNode()) {
        EXPECT_EQ(a->Text(), b->Text());
        EXPECT_EQ(a->Key1(), b->Key1());
        // The root is level 0 and the clients are level 1. The file records no check for either,
        // so only projects and tasks, levels 2 and 3, are compared.
        if (a->Level() > 1) {
            EXPECT_EQ(a->Checked(), b->Checked()) << a->Text().toStdString();
        }
    }
    ASSERT_EQ(loadedContacts.Count(), contacts.Count());
    for (TCheckTreeNode *a = contacts.FirstNode(), *b = loadedContacts.FirstNode(); a;
         a = a->NextNode(), b = b->NextNode())
        if (a->Level() == 1) {
            EXPECT_EQ(a->Checked(), b->Checked()) << a->Text().toStdString();
        }
    EXPECT_FALSE(loadedOptions.IncludeNote);
    EXPECT_TRUE(loadedOptions.UseClientInfo);
    EXPECT_EQ(loadedOptions.Custom2, QStringLiteral("CLIENT.MANAGER"));
    // The load uses the client table of the shared module and has to hand it back closed and on
    // its primary index.
    EXPECT_FALSE((*module)->tblClients.Active());
    EXPECT_EQ((*module)->tblClients.IndexName(), QStringLiteral("PRIMARY"));

    xml->SaveSelection(firm.Folder(), loadedValidation, loadedContacts, loadedOptions);
    // Equal byte for byte, so loading and saving an unchanged selection neither reorders nor
    // reformats anything.
    EXPECT_EQ(SavedText(), first);
}

TEST_F(XmlModuleTest, InAStepTheFileIsParsedAsideAndFreedByTheReaperAfterTheLoad) {
    AddValidationClient(**module, validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                        QStringLiteral("E1"), false);
    AddContactClient(**module, contacts, QStringLiteral("Acme"), QStringLiteral("C1"),
                     QStringLiteral("E1"), false);
    Save();
    // A dialog's load: a step whose waits are watched.
    struct : TReadingObserver {
        void Reading(const TReadingProgress&) override {}
        void ReadingEnded() override {}
    } observer;
    TReadingMonitor& reading = (*module)->AdsConn.Reading();
    reading.Observer = &observer;
    // The observer is a local object, while the module lives on in the fixture. The guard clears
    // the pointer on every way out, a failed ASSERT included.
    const auto unwatched = qScopeGuard([&] { reading.Observer = nullptr; });
    // Declared after the guard and so destroyed before it: the step ends while the observer is
    // still in place.
    const TReadingStep step((*module)->AdsConn, QStringLiteral("Loading the selection"));

    TCheckTree loadedValidation, loadedContacts;
    TContactOptions loadedOptions;
    TPugiAllocations allocations;
    allocations.Release();
    {
        // While the gate stands nothing may be freed aside; after the block and the reaper's Wait
        // something must have been. The two checks together show that the parsed document is freed
        // by the reaper and not by the load.
        TReaperGate gate(Reaper());
        ASSERT_FALSE(Load(loadedValidation, loadedContacts, loadedOptions));
        EXPECT_TRUE(allocations.TakenAside()) << "the file was parsed on the load's thread";
        // Memory freed on this thread would mean that the load itself spent time on taking the
        // document apart.
        EXPECT_EQ(allocations.FreedHere(), 0) << "the load freed the parsed document itself";
        EXPECT_EQ(allocations.FreedAside(), 0);
    }
    Reaper().Wait();
    EXPECT_GT(allocations.FreedAside(), 0) << "the reaper freed nothing of the parsed document";
    EXPECT_EQ(loadedValidation.Count(), validation.Count());
    EXPECT_EQ(loadedContacts.Count(), contacts.Count());
}

TEST_F(XmlModuleTest, ValuesWithQuotesBracketsAndAccentsKeepTheirMeaning) {
    // Both kinds of quote, brackets and an accented letter in one value. It serves as client ID,
    // engagement, project, task and contact reference, so each lookup by key has to cope with it.
    const QString odd = QStringLiteral("O'Re\"il]ly [é]");
    firm.Db.AddClient({.ClientID = odd, .Engagement = odd, .Name1 = QStringLiteral("Odd")});
    firm.Db.AddProject(
        {.ClientID = odd, .Engagement = odd, .Project = odd, .Name = QStringLiteral("x")});
    // A key that reads like a condition when pasted into a quoted query. It must be treated as a
    // plain value that matches this one project only.
    firm.Db.AddProject({.ClientID = odd,
                        .Engagement = odd,
                        .Project = QStringLiteral("' or '1'='1"),
                        .Name = QStringLiteral("y")});
    firm.Db.AddTask({.ClientID = odd,
                     .Engagement = odd,
                     .Project = odd,
                     .TaskID = odd,
                     .Name = QStringLiteral("z")});
    firm.Db.AddContact({.ClientID = odd,
                        .Engagement = odd,
                        .ReferenceNumber = odd,
                        .FirstName = QStringLiteral("Zoë")});
    // The user's name is compared when a section is looked up, so it gets quotes and an accent as
    // well.
    xml = ModuleOf(QStringLiteral("Jürgen\"'"));

    TCheckTreeNode* client =
        AddValidationClient(**module, validation, QStringLiteral("Odd"), odd, odd, false);
    TCheckTreeNode* project = Child(client, odd);
    project->SetChecked(true);
    Child(project, odd)->SetChecked(true);
    TCheckTreeNode* contactClient =
        AddContactClient(**module, contacts, QStringLiteral("Odd"), odd, odd, false);
    Child(contactClient, odd)->SetChecked(true);
    Save();

    TCheckTree v, c;
    TContactOptions o;
    Load(v, c, o);
    ASSERT_EQ(v.Count(), validation.Count());
    TCheckTreeNode* loaded = NodeAt(v, {0, 0});
    EXPECT_EQ(loaded->Key1(), odd);
    // A client's text is its two keys joined by " - ", then a space and its name.
    EXPECT_EQ(loaded->Text(), odd + QStringLiteral(" - ") + odd + QStringLiteral(" Odd"));
    EXPECT_TRUE(Child(loaded, odd)->Checked());
    // This project was not checked before the save. It would come back checked if its key were
    // read as a condition that is always true.
    EXPECT_FALSE(Child(loaded, QStringLiteral("' or '1'='1"))->Checked());
    EXPECT_TRUE(Child(Child(loaded, odd), odd)->Checked());
    // Top nodes 0 to 2 of the contacts tree are the fixed ones, so index 3 is the first client.
    EXPECT_TRUE(Child(NodeAt(c, {3}), odd)->Checked());
}

TEST_F(XmlModuleTest, ReadingSkipsWhatTheWriterCannotProduce) {
    // The oddities, in order: empty settings, an unknown one, a client without an ID, a client
    // that is not in the firm, a project the client does not have, and a contact without an
    // engagement. None may stop the load or spoil what can be read.
    WritePalmFile(
        QStringLiteral(
            "<?xml version=\"1.0\"?><palmdata version=\"5.3\">"
            "<database user=\"E001\" path=\"%1\">"
            "<settings><contacts><includenote/><useclientinfo>0</useclientinfo>"
            "<custom1/><custom2>CLIENT.BILLER</custom2><custom9>x</custom9>"
            "</contacts></settings>"
            "<clients><client engagement=\"E1\"/><client cid=\"GONE\" engagement=\"E1\"/>"
            "<client cid=\"C2\" engagement=\"E1\"><project pid=\"P9\"/></client></clients>"
            "<contacts><contact cid=\"C1\"/></contacts>"
            "</database></palmdata>")
            .arg(SectionPath())
            .toUtf8());
    // Set beforehand to tell a value that was read from one left alone: the "0" in the file turns
    // UseClientInfo off, while the empty custom1 leaves "kept" in place.
    options.UseClientInfo = true;
    options.Custom1 = QStringLiteral("kept");
    Load(validation, contacts, options);
    EXPECT_TRUE(options.IncludeNote);
    EXPECT_FALSE(options.UseClientInfo);
    EXPECT_EQ(options.Custom1, QStringLiteral("kept"));
    EXPECT_EQ(options.Custom2, QStringLiteral("CLIENT.BILLER"));
    // The only contact lacks an engagement and is skipped. With no client to show, not even the
    // three fixed nodes are added.
    EXPECT_EQ(contacts.Count(), 0);
    // A client no longer in the firm keeps its key and gets no name, never another's.
    TCheckTreeNode* gone = NodeAt(validation, {0, 0});
    EXPECT_EQ(gone->Key1(), QStringLiteral("GONE"));
    EXPECT_EQ(gone->Text(), QStringLiteral("GONE - E1 "));
    TCheckTreeNode* baker = gone->NextSibling();
    ASSERT_TRUE(baker);
    EXPECT_EQ(baker->Text(), QStringLiteral("C2 - E1 Baker"));
    // Baker is the last client, so walking on from its first child visits just its projects and
    // tasks. The saved P9 matches none of them, so nothing may be checked.
    for (TCheckTreeNode* node = baker->FirstChild(); node; node = node->NextNode())
        EXPECT_FALSE(node->Checked());
}

TEST_F(XmlModuleTest, AnUnreadableFileIsLeftAloneOnLoadAndKeptBesideOnSave) {
    // A case marked as a container is wrapped properly, so only its content is wrong. The others
    // are raw bytes, and there an empty content stands for a valid container with one character
    // changed.
    const struct {
        const char* name;
        bool container;
        QByteArray content;
        // A part of the reason the user is given.
        const char* reason;
    } cases[] = {
        {"not a container", false, "plain text, no digest", "check digits do not match"},
        {"damaged container", false, QByteArray(), "check digits do not match"},
        {"content that does not parse", true, "<palmdata><database", "not a readable XML"},
        {"empty content", true, QByteArray(), "does not hold one \"palmdata\" document"},
    };
    for (const auto& c : cases) {
        // The copies of the case before have to go as well: with one still there the next copy
        // would get another name, and the expected ".unreadable" would not hold.
        QFile::remove(PalmFile());
        for (const QString& side :
             QDir(local.path() + QStringLiteral("/PDA")).entryList(QDir::Files))
            QFile::remove(local.path() + QStringLiteral("/PDA/") + side);
        if (c.container) {
            WritePalmFile(c.content);
        } else {
            WritePalmFile("<palmdata/>");
            QFile file(PalmFile());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Position 40 lies behind the 32 digest characters, so the text changes while its
            // digest stays. Swapping A and B makes sure that the new character differs from the
            // old one.
            if (c.content.isEmpty())
                bytes[40] = bytes[40] == 'A' ? 'B' : 'A';
            else
                bytes = c.content;
            // Reading moved the position to the end of the file. Without the seek the new bytes
            // would land there, behind a gap of zeros.
            file.resize(0);
            file.seek(0);
            file.write(bytes);
        }
        QFile original(PalmFile());
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        TCheckTree v, co;
        TContactOptions o;
        const std::optional<TUnreadableFile> unreadable = Load(v, co, o);
        EXPECT_EQ(v.Count(), 0) << c.name;
        ASSERT_TRUE(unreadable) << c.name;
        EXPECT_EQ(unreadable->File, PalmFile());
        EXPECT_TRUE(unreadable->Reason.contains(QLatin1String(c.reason)))
            << c.name << ": " << unreadable->Reason.toStdString();
        // The load already tells the name the copy will have; the copy itself is looked for after
        // the save below.
        EXPECT_EQ(unreadable->KeptAs, PalmFile() + QStringLiteral(".unreadable"));
        QFile unchanged(PalmFile());
        ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
        EXPECT_EQ(unchanged.readAll(), before) << c.name;
        unchanged.close();

        Save();
        QFile kept(PalmFile() + QStringLiteral(".unreadable"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(kept.readAll(), before) << c.name;
        pugi::xml_document document;
        // The save did not give up on the unreadable file: a readable one with this folder's
        // section now stands in its place.
        EXPECT_TRUE(Section(document)) << c.name;
    }
    // A second unreadable file does not overwrite the first copy.
    QFile file(PalmFile());
    // Opening for writing only empties the file, so palm.dat is unreadable again while the copy
    // from the last case still exists.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("again unreadable");
    file.close();
    Save();
    EXPECT_TRUE(QFile::exists(PalmFile() + QStringLiteral(".unreadable")));
    EXPECT_TRUE(QFile::exists(PalmFile() + QStringLiteral(".unreadable.2")));
}

// The client table is read while the file is parsed; an unreadable file is still what the user
// hears of, and a readable one hears of the table's error.
TEST_F(XmlModuleTest, WhenTheClientTableCannotBeReadAnUnreadableFileIsToldAndAReadableOneFails) {
    AddValidationClient(**module, validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                        QStringLiteral("E1"), false);
    Save();
    // The connection is closed while the table is dropped, and a new one is opened afterwards.
    // `xml` can stay, as each load is handed the connected module it is to use.
    module.reset();
    firm.Db.Exec(QStringLiteral("DROP TABLE Client"));
    module = std::make_unique<TConnectedModule>(firm.Folder());
    TCheckTree v, c;
    TContactOptions o;
    // The file is fine here, so the error of the missing table has to come through, and the tree
    // must not be left half filled.
    EXPECT_THROW(Load(v, c, o), EDatabaseError);
    EXPECT_EQ(v.Count(), 0);

    // Now both the file and the table are bad. The file's fault is returned as a value and the
    // table's error must not be thrown over it.
    WritePalmFile("<palmdata><database");
    std::optional<TUnreadableFile> unreadable;
    EXPECT_NO_THROW(unreadable = Load(v, c, o));
    ASSERT_TRUE(unreadable);
    EXPECT_TRUE(unreadable->Reason.contains(QStringLiteral("not a readable XML")))
        << unreadable->Reason.toStdString();
}

TEST_F(XmlModuleTest, AnUnreadableFileWhoseCopyCannotBeWrittenRefusesTheSaveAndStaysAsItWas) {
    // Written directly instead of with WritePalmFile, which would wrap the bytes in a valid
    // container; so the folder has to be made here too.
    QDir(local.path()).mkpath(QStringLiteral("PDA"));
    QFile file(PalmFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Not a container, and larger than the copy may grow.
    const QByteArray before = QByteArray("not a palm.dat ").repeated(4096);
    ASSERT_EQ(file.write(before), before.size());
    file.close();
    AddValidationClient(**module, validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                        QStringLiteral("E1"), false);

    QString message;
    {
        // The 15 characters repeated 4,096 times make 61,440 bytes, so a copy breaks off at 4,096.
        // The unreadable file must not be replaced before its copy is complete.
        const TFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        message = ThrownMessage<EFileError>([&] { Save(); });
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot keep a copy of the unreadable file")))
        << message.toStdString();
    QFile unchanged(PalmFile());
    ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unchanged.readAll(), before);
    // Neither a partial copy nor a temporary file may remain; hidden names are listed for that
    // reason.
    EXPECT_EQ(QDir(local.path() + QStringLiteral("/PDA")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("palm.dat")});

    // With room for the copy the same save goes through.
    Save();
    QFile kept(PalmFile() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    pugi::xml_document document;
    EXPECT_TRUE(Section(document).child("clients"));
}

TEST(XmlModule, PalmFileIsThePdaFolderOfTheLocalDataPath) {
    const QString sep = QDir::separator();
    EXPECT_EQ(TXmlModule::PalmFile(sep + QStringLiteral("data")),
              sep + QStringLiteral("data") + sep + QStringLiteral("PDA") + sep +
                  QStringLiteral("palm.dat"));
    // Plain concatenation: a trailing separator stays.
    EXPECT_EQ(TXmlModule::PalmFile(sep + QStringLiteral("data") + sep),
              sep + QStringLiteral("data") + sep + sep + QStringLiteral("PDA") + sep +
                  QStringLiteral("palm.dat"));
    // The separators are added even to an empty path, so the result starts at the root of the file
    // system and not in the current folder.
    EXPECT_EQ(TXmlModule::PalmFile(QString()),
              sep + QStringLiteral("PDA") + sep + QStringLiteral("palm.dat"));
}

TEST_F(XmlModuleTest, ASaveReadsAFileThatChangedSinceTheModuleReadOrWroteIt) {
    Save();
    // Another workstation saves its own folder's section into the same file meanwhile.
    const QByteArray ours = SavedText();
    const qsizetype end = ours.lastIndexOf("</palmdata>");
    // The extra section goes in just before the closing tag, with a document that `xml` knows
    // nothing of.
    WritePalmFile(ours.left(end) + "<database user=\"W2\" path=\"path:/elsewhere\"/></palmdata>");
    AddValidationClient(**module, validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                        QStringLiteral("E1"), false);
    // A save that built on what the module remembered writing would drop the W2 section without a
    // word.
    Save();
    pugi::xml_document document;
    ASSERT_TRUE(Section(document).child("clients"));
    EXPECT_TRUE(document.child("palmdata").find_child_by_attribute("database", "user", "W2"));

    // The same after a load.
    TCheckTree v, c;
    TContactOptions o;
    Load(v, c, o);
    // W3 is as long as W2, so the file keeps its size. Comparing sizes alone would miss this
    // change; the text itself has to count.
    WritePalmFile(SavedText().replace("user=\"W2\"", "user=\"W3\""));
    Save();
    pugi::xml_document again;
    Section(again);
    EXPECT_TRUE(again.child("palmdata").find_child_by_attribute("database", "user", "W3"));
}

TEST_F(XmlModuleTest, AFileWhoseRootIsNotPalmdataIsKeptBesideAndANewDocumentStarted) {
    // All three parse without an error, yet none is a document with a single palmdata root: the
    // first has another root, the second has two, the last has no element at all.
    const QByteArray roots[] = {
        QStringLiteral("<other><database user=\"E001\" path=\"%1\"/></other>")
            .arg(SectionPath())
            .toUtf8(),
        "<palmdata version=\"5.3\"/><palmdata version=\"9\"/>",
        "<!-- only a comment --><?pi?>",
    };
    for (const QByteArray& content : roots) {
        // Takes the ".unreadable" copy of the round before with it, so each round starts with the
        // same names free.
        QDir(local.path() + QStringLiteral("/PDA")).removeRecursively();
        WritePalmFile(content);
        AddValidationClient(**module, validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                            QStringLiteral("E1"), false);
        TCheckTree v, c;
        TContactOptions o;
        const std::optional<TUnreadableFile> unreadable = Load(v, c, o);
        EXPECT_EQ(v.Count(), 0) << content.constData();
        ASSERT_TRUE(unreadable) << content.constData();
        EXPECT_TRUE(unreadable->Reason.contains(QStringLiteral("\"palmdata\" document")))
            << unreadable->Reason.toStdString();

        Save();
        // The second save finds the good file left by the first, so it must not make another copy;
        // the check for ".unreadable.2" depends on this.
        Save();
        TDataDocument kept(Passphrase);
        // The copy is still a valid container, since only its content was refused, and can be
        // opened with the same passphrase.
        kept.LoadFromFile(PalmFile() + QStringLiteral(".unreadable"));
        EXPECT_EQ(kept.Content(), content);
        EXPECT_FALSE(QFile::exists(PalmFile() + QStringLiteral(".unreadable.2")));
        pugi::xml_document document;
        ASSERT_TRUE(Section(document).child("clients")) << content.constData();
        // One section only: nothing was carried over from the refused document, such as the E001
        // section in the first of them.
        EXPECT_EQ(
            std::distance(document.child("palmdata").begin(), document.child("palmdata").end()), 1);
        Load(v, c, o);
        EXPECT_EQ(v.Count(), validation.Count()) << content.constData();
    }
}

TEST_F(XmlModuleTest, ADeeplyNestedFileIsWrittenBackWithoutGrowing) {
    // Another user's section nested 10,000 levels deep, about 70 KB.
    constexpr int Depth = 10000;
    QByteArray deep = "<?xml version=\"1.0\"?>\r\n<palmdata version=\"5.3\">"
                      "<database user=\"W2\" path=\"path:/elsewhere\">";
    for (int i = 0; i < Depth; ++i)
        deep += "<a>";
    deep += "x";
    for (int i = 0; i < Depth; ++i)
        deep += "</a>";
    deep += "</database></palmdata>";
    WritePalmFile(deep);
    Save();
    const QByteArray once = SavedText();
    // Two spaces more per level, before the opening and the closing tags, would add about 2 × 2 ×
    // (1 + 2 + ... + 10,000), some 200 million bytes. The allowed 1,000 leave room for the new
    // section and the few indented levels.
    EXPECT_LT(once.size(), deep.size() + 1000);
    Save();
    // The white space added by the first save must not be taken for content and grow with the next
    // one.
    EXPECT_EQ(SavedText(), once);

    // Below the depth of a task nothing is indented; all of it stays.
    pugi::xml_document document;
    // The default parsing drops text that is only white space, so the indentation does not get in
    // the way of the count.
    ASSERT_TRUE(document.load_buffer(once.constData(), static_cast<size_t>(once.size())));
    pugi::xml_node node = document.child("palmdata").child("database");
    int depth = 0;
    // Walks down in a loop, as a recursion this deep could exhaust the stack.
    while (node.child("a")) {
        node = node.child("a");
        ++depth;
    }
    EXPECT_EQ(depth, Depth);
    EXPECT_STREQ(node.child_value(), "x");
    // A task sits at ten spaces: two each for database, clients, client, project and task. The
    // fourth nested element reaches that depth, and what lies below it follows on the same line.
    EXPECT_TRUE(once.startsWith("<?xml version=\"1.0\"?>\r\n"
                                "<palmdata version=\"5.3\">\n"
                                "  <database user=\"W2\" path=\"path:/elsewhere\">\n"
                                "    <a>\n"
                                "      <a>\n"
                                "        <a>\n"
                                "          <a><a><a>"))
        << once.left(300).constData();
}

// A task is checked when an element of its own project holds it, whichever of the project's
// elements that is; another project's task of the same key checks nothing.
TEST_F(XmlModuleTest, ATaskIsCheckedByAnyElementOfItsProjectAndByNoOtherProject) {
    // P1 appears twice, and only its second element holds T2. T1 is saved under P2 alone, although
    // P1 has a task of that key too, so P1's T1 must stay unchecked.
    WritePalmFile(QStringLiteral("<palmdata version=\"5.3\"><database user=\"E001\" path=\"%1\">"
                                 "<clients><client cid=\"C1\" engagement=\"E1\">"
                                 "<project pid=\"P1\"/>"
                                 "<project pid=\"P2\"><task tid=\"T1\"/></project>"
                                 "<project pid=\"P1\"><task tid=\"T2\"/></project>"
                                 "</client></clients>"
                                 "</database></palmdata>")
                      .arg(SectionPath())
                      .toUtf8());
    Load(validation, contacts, options);
    TCheckTreeNode* acme = NodeAt(validation, {0, 0});
    ASSERT_TRUE(acme);
    // An entry without a task is about the project's own check.
    const struct {
        const char* project;
        const char* task;
        bool checked;
    } expected[] = {{"P1", nullptr, true}, {"P1", "T1", false}, {"P1", "T2", true},
                    {"P2", nullptr, true}, {"P2", "T1", true},  {"P2", "T2", false}};
    for (const auto& e : expected) {
        TCheckTreeNode* node = Child(acme, QString::fromLatin1(e.project));
        if (node && e.task)
            node = Child(node, QString::fromLatin1(e.task));
        ASSERT_TRUE(node) << e.project << " " << (e.task ? e.task : "");
        EXPECT_EQ(node->Checked(), e.checked) << e.project << " " << (e.task ? e.task : "");
    }
}

// Each client with the name of its own key: the second engagement of C2 is not in the firm.
TEST_F(XmlModuleTest, AllClientAndContactListsOfTheSectionAreReadWithTheirNames) {
    // The lists alternate and each kind comes twice, so a reader that stops at the first clients
    // or contacts element loses C2 from one tree and both C3 and C2 from the other.
    WritePalmFile(QStringLiteral("<palmdata version=\"5.3\"><database user=\"E001\" path=\"%1\">"
                                 "<clients><client cid=\"C1\" engagement=\"E1\"/></clients>"
                                 "<contacts><contact cid=\"C1\" engagement=\"E1\"/></contacts>"
                                 "<clients><client cid=\"C2\" engagement=\"E1\"/></clients>"
                                 "<contacts><contact cid=\"C3\" engagement=\"E1\"/>"
                                 "<contact cid=\"C2\" engagement=\"E2\"/></contacts>"
                                 "</database></palmdata>")
                      .arg(SectionPath())
                      .toUtf8());
    Load(validation, contacts, options);
    QStringList validationClients, contactClients;
    for (TCheckTreeNode* client = NodeAt(validation, {0, 0}); client;
         client = client->NextSibling())
        validationClients << client->Text();
    // Starts at index 3 to pass over the fixed nodes in front of the clients.
    for (TCheckTreeNode* client = NodeAt(contacts, {3}); client; client = client->NextSibling())
        contactClients << client->Text();
    EXPECT_EQ(validationClients,
              (QStringList{QStringLiteral("C1 - E1 Acme"), QStringLiteral("C2 - E1 Baker")}));
    // C2 comes before C3 here although the file has them the other way round: the tree is in
    // sorted order. C2 with engagement E2 has no name, because Baker belongs to C2 with E1.
    EXPECT_EQ(contactClients,
              (QStringList{QStringLiteral("C1 - E1 Acme"), QStringLiteral("C2 - E2 "),
                           QStringLiteral("C3 - E1 Crane")}));
}

TEST_F(XmlModuleTest, LoadingReadsOneSnapshotOfTheFirm) {
    TCheckTreeNode* acme = AddValidationClient(**module, validation, QStringLiteral("Acme"),
                                               QStringLiteral("C1"), QStringLiteral("E1"), false);
    // The load has to check at least one node, or the handler below would not run and the test
    // would have no moment inside the load.
    Child(acme, QStringLiteral("P1"))->SetChecked(true);
    Save();

    // While the load runs, the firm's writer waits for it.
    firm.Db.Exec(QStringLiteral("PRAGMA busy_timeout = 50"));
    bool writerWaited = false;
    TCheckTree v, c;
    TContactOptions o;
    // Called when the load checks P1, so the write is tried in the middle of it. The error is
    // caught here because it is the expected outcome and must not pass through the load.
    v.OnToggleCheckbox = [&](TCheckTreeNode*) {
        try {
            firm.Db.AddClient(
                {.ClientID = QStringLiteral("NEW"), .Engagement = QStringLiteral("E1")});
        } catch (const std::exception&) {
            writerWaited = true;
        }
    };
    Load(v, c, o);
    EXPECT_TRUE(writerWaited);
    v.OnToggleCheckbox = nullptr;
    // Afterwards it writes.
    firm.Db.AddClient({.ClientID = QStringLiteral("LATER"), .Engagement = QStringLiteral("E1")});
}

// A save keeps each client's text with the client for the next save: what a save writes after
// a change is what trees built with that change from the start write.
TEST_F(XmlModuleTest, ASaveAfterAChangeWritesWhatTheChangedTreesHold) {
    // Builds the same two trees each time it is called. One pair is saved, changed and saved
    // again; the other is changed before its first save.
    const auto build = [this](TCheckTree& v, TCheckTree& c) {
        TCheckTreeNode* acme = AddValidationClient(
            **module, v, QStringLiteral("Acme"), QStringLiteral("C1"), QStringLiteral("E1"), false);
        Child(acme, QStringLiteral("P1"))->SetChecked(true);
        Child(Child(acme, QStringLiteral("P1")), QStringLiteral("T2"))->SetChecked(true);
        // Out of the order of a sort.
        TCheckTreeNode* late = v.AddChild(acme, QStringLiteral("Aardvark"));
        late->SetKey1(QStringLiteral("P0"));
        late->SetChecked(true);
        AddValidationClient(**module, v, QStringLiteral("Baker"), QStringLiteral("C2"),
                            QStringLiteral("E1"), false);
        TCheckTreeNode* acmeContacts = AddContactClient(
            **module, c, QStringLiteral("Acme"), QStringLiteral("C1"), QStringLiteral("E1"), false);
        Child(acmeContacts, QStringLiteral("11"))->SetChecked(true);
    };
    const auto acme = [](TCheckTree& v) {
        return NodeAt(v, {0, 0});
    };
    // One entry for each kind of change that has to make a kept text outdated: checks, keys, nodes
    // added or removed, and order, on either tree. A new kind of change to a tree belongs here.
    const struct {
        const char* name;
        std::function<void(TCheckTree& v, TCheckTree& c)> change;
    } changes[] = {
        {"a task checked",
         [&](TCheckTree& v, TCheckTree&) {
             Child(Child(acme(v), QStringLiteral("P1")), QStringLiteral("T1"))->SetChecked(true);
         }},
        {"a project unchecked",
         [&](TCheckTree& v, TCheckTree&) {
             // Takes the checked T2 out of the file too, since a task is not written under an
             // unchecked project.
             Child(acme(v), QStringLiteral("P1"))->SetChecked(false);
         }},
        {"a task's key",
         [&](TCheckTree& v, TCheckTree&) {
             Child(Child(acme(v), QStringLiteral("P1")), QStringLiteral("T2"))
                 ->SetKey1(QStringLiteral("T9"));
         }},
        {"a client's key",
         [&](TCheckTree& v, TCheckTree&) {
             acme(v)->SetKey2(QStringLiteral("E7"));
         }},
        {"a project added",
         [&](TCheckTree& v, TCheckTree&) {
             TCheckTreeNode* added = v.AddChild(acme(v), QStringLiteral("Review"));
             added->SetKey1(QStringLiteral("P5"));
             added->SetChecked(true);
         }},
        {"a project removed",
         [&](TCheckTree& v, TCheckTree&) {
             v.Delete(Child(acme(v), QStringLiteral("P1")));
         }},
        {"the projects sorted",
         [](TCheckTree& v, TCheckTree&) {
             v.AlphaSort();
         }},
        {"a contact entry checked",
         [](TCheckTree&, TCheckTree& c) {
             Child(NodeAt(c, {3}), QStringLiteral("12"))->SetChecked(true);
         }},
        {"a contact entry's type",
         [](TCheckTree&, TCheckTree& c) {
             Child(NodeAt(c, {3}), QStringLiteral("11"))->SetKey2(QStringLiteral("2"));
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // New trees for each change, so that the changes do not add up.
        TCheckTree savedValidation, savedContacts;
        build(savedValidation, savedContacts);
        xml->SaveSelection(firm.Folder(), savedValidation, savedContacts, options);
        const QByteArray before = SavedText();
        change(savedValidation, savedContacts);
        // The same tree objects as in the first save, now changed: the only save here that could
        // reuse an outdated text.
        xml->SaveSelection(firm.Folder(), savedValidation, savedContacts, options);
        const QByteArray after = SavedText();

        // These trees have not been saved before, so their nodes bring no kept text and the save
        // has to write them from what they hold.
        TCheckTree changedValidation, changedContacts;
        build(changedValidation, changedContacts);
        change(changedValidation, changedContacts);
        xml->SaveSelection(firm.Folder(), changedValidation, changedContacts, options);
        EXPECT_EQ(QString::fromUtf8(after), QString::fromUtf8(SavedText()));
        // Guards the comparison above: a change without effect on the text would pass it and prove
        // nothing.
        EXPECT_NE(after, before);
    }
}

namespace {

// What a strict XML 1.0 reader (Python's expat) reads from a text: its elements in order, each
// with its attributes and the text directly inside it. Fails the test when the reader refuses
// the text or cannot run.
QJsonArray StrictlyRead(const QByteArray& text) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        ADD_FAILURE() << "python3 is needed to read the file with a strict XML reader; install it";
        return {};
    }
    // Expat may hand over one text in several pieces, so the pieces are joined. They go to the
    // innermost open element, which keeps a parent's text apart from its children's. A refusal
    // ends with exit code 1 and the parser's message on the error stream.
    const char* const script = R"(
import json, sys, xml.parsers.expat
elements, open_ = [], []
def start(name, attributes):
    elements.append({'name': name, 'attributes': attributes, 'text': ''})
    open_.append(elements[-1])
def end(name):
    open_.pop()
def text(data):
    if open_:
        open_[-1]['text'] += data
parser = xml.parsers.expat.ParserCreate()
parser.StartElementHandler, parser.EndElementHandler = start, end
parser.CharacterDataHandler = text
try:
    parser.Parse(sys.stdin.buffer.read(), True)
except xml.parsers.expat.ExpatError as e:
    sys.stderr.write(str(e))
    sys.exit(1)
json.dump(elements, sys.stdout)
)";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script)});
    process.write(text);
    // The script reads up to the end of its input; without this it would wait for more until the
    // time ran out.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "the strict reader refused the file: "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

// Takes the first match in document order. When there is none it records a failure and returns an
// empty object, so that the caller's comparison can still run.
QJsonObject FirstElement(const QJsonArray& elements, const QString& name) {
    for (const QJsonValue& element : elements)
        if (element[QStringLiteral("name")] == name)
            return element.toObject();
    ADD_FAILURE() << "no element " << name.toStdString();
    return {};
}

} // namespace

TEST_F(XmlModuleTest, AStrictReaderReadsWhatWasSaved) {
    // Markup characters, both quotes, a tab, a line end, an accented letter and a character beyond
    // the 16-bit range. In an attribute an XML reader turns a raw tab or line end into a space, so
    // they survive only as character references.
    const QString key = QStringLiteral("K&<>\"'\t\r\n é😀");
    firm.Db.AddClient({.ClientID = key, .Engagement = QStringLiteral("E1"), .Name1 = key});
    // Another user's section with a carriage return and a line feed as references. The save writes
    // this section back, and must not turn them into plain line ends.
    WritePalmFile("<palmdata version=\"5.3\"><database user=\"W2\" path=\"path:/elsewhere\">"
                  "<note>kept&#13;as&#10;is</note></database></palmdata>");
    xml = ModuleOf(QStringLiteral("U\r1"));
    AddValidationClient(**module, validation, key, key, QStringLiteral("E1"), false);
    // An XML reader takes a raw CR LF or a lone CR in text as a single LF, so this value comes
    // back equal only if each CR was written as a reference.
    options.Custom1 = QStringLiteral("line one\r\nline two\rthree & <four>");
    Save();

    const QJsonArray elements = StrictlyRead(SavedText());
    EXPECT_EQ(FirstElement(elements, QStringLiteral("note"))[QStringLiteral("text")],
              QStringLiteral("kept\ras\nis"));
    EXPECT_EQ(FirstElement(elements, QStringLiteral("custom1"))[QStringLiteral("text")],
              options.Custom1);
    EXPECT_EQ(
        FirstElement(elements,
                     QStringLiteral("client"))[QStringLiteral("attributes")][QStringLiteral("cid")],
        key);
    QStringList users;
    for (const QJsonValue& element : elements)
        if (element[QStringLiteral("name")] == QStringLiteral("database"))
            users << element[QStringLiteral("attributes")][QStringLiteral("user")].toString();
    // W2's section was there first and the new one is added behind it; the CR in the user's name
    // has survived as well.
    EXPECT_EQ(users, (QStringList{QStringLiteral("W2"), QStringLiteral("U\r1")}));

    TCheckTree v, c;
    TContactOptions o;
    Load(v, c, o);
    EXPECT_EQ(o.Custom1, options.Custom1);
    // The root and the client: this client has no projects in the firm.
    ASSERT_EQ(v.Count(), 2);
    EXPECT_EQ(NodeAt(v, {0, 0})->Key1(), key);
}

// XML 1.0 has no way to write these characters, not even as references: a file holding one would
// be refused whole by a strict reader, so the save is refused and names the value.
TEST_F(XmlModuleTest, AValueThatXmlCannotHoldRefusesTheSaveAndKeepsTheFile) {
    // Leaves a good file behind, against which each refused save is compared.
    Save();
    const QByteArray before = SavedText();
    // A control character, the noncharacter U+FFFE and half of a surrogate pair on its own.
    const QString bad[] = {QStringLiteral("A\x01"), QStringLiteral("B") + QChar(0xFFFE),
                           QStringLiteral("C") + QChar(0xD800)};
    for (const QString& value : bad) {
        const struct {
            const char* name;
            std::function<void()> set;
        } places[] = {
            {"client ID",
             [&] {
                 AddValidationClient(**module, validation, value, value, value, false);
             }},
            {"user",
             [&] {
                 xml = ModuleOf(value);
             }},
            {"custom text",
             [&] {
                 options.Custom3 = value;
             }},
        };
        for (const auto& place : places) {
            // Puts the trees, the options and the user back to plain values first, so that exactly
            // one place holds the bad value. This has to come before set(), which may replace the
            // module itself.
            validation.Clear();
            options = {};
            xml = ModuleOf(QStringLiteral("E001"));
            place.set();
            const QString message = ThrownMessage<Exception>([&] { Save(); });
            EXPECT_TRUE(message.startsWith(QStringLiteral("The selection cannot be saved")))
                << place.name << ": " << message.toStdString();
            // The refusal has to come before the file is touched.
            EXPECT_EQ(SavedText(), before) << place.name;
        }
    }
}

namespace {

// Clients enough for their parts to be written on several threads, added to both trees with
// every other project, task and contact entry checked; a client whose number is `bad` gets a
// client ID that XML cannot hold.
void AddManyClients(TCheckTree& validation, TCheckTree& contacts, int from, int to, int bad = -1) {
    // The fixed nodes are made on the first call only, so that later calls go on filling the same
    // trees.
    if (validation.Count() == 0)
        validation.AddTopNode(QStringLiteral("Validation"));
    while (contacts.TopCount() < 3)
        contacts.AddTopNode(QStringLiteral("Fixed"));
    TCheckTreeNode* root = validation.FirstNode();
    for (int number = from; number < to; ++number) {
        // The default of -1 matches no number, so then no client is bad.
        const QString id =
            number == bad ? QStringLiteral("C\x01") : QStringLiteral("C%1").arg(number);
        TCheckTreeNode* client = validation.AddChild(root, id);
        client->SetKey1(id);
        client->SetKey2(QStringLiteral("E1"));
        TCheckTreeNode* contact = contacts.AddTopNode(id);
        contact->SetKey1(id);
        contact->SetKey2(QStringLiteral("E1"));
        for (int row = 0; row < 3; ++row) {
            TCheckTreeNode* project = validation.AddChild(client, QStringLiteral("P"));
            project->SetKey1(QStringLiteral("P%1").arg(row));
            // Depends on the client's number, so neighbours differ: client 0 has P0 and P2
            // checked, client 1 only P1.
            project->SetChecked((number + row) % 2 == 0);
            for (int taskRow = 0; taskRow < 2; ++taskRow) {
                TCheckTreeNode* task = validation.AddChild(project, QStringLiteral("T"));
                task->SetKey1(QStringLiteral("T%1").arg(taskRow));
                task->SetChecked((number + taskRow) % 2 == 0);
            }
            TCheckTreeNode* entry = contacts.AddChild(contact, QStringLiteral("Entry"));
            entry->SetKey1(QString::number(10 + row));
            entry->SetKey2(QString::number(row));
            // Two of the three entries are checked: client 0 leaves out the first, client 1 the
            // third, client 2 the second.
            entry->SetChecked((number + row) % 3 != 0);
        }
    }
}

} // namespace

// A first save writes many clients' parts on several threads; a save after each few clients
// writes them one by one: both give the same text.
TEST_F(XmlModuleTest, ManyClientsWrittenAtOnceGiveTheTextOfClientsWrittenFewAtATime) {
    constexpr int Clients = 2000;
    AddManyClients(validation, contacts, 0, Clients);
    Save();
    const QByteArray atOnce = SavedText();
    // An opening tag, not one that closes itself: client 1999 is odd, so its project P1 is checked
    // and written inside.
    EXPECT_TRUE(atOnce.contains("<client cid=\"C1999\" engagement=\"E1\">"));

    TCheckTree fewValidation;
    TCheckTree fewContacts;
    // A module of its own with trees of its own, so nothing remembered from the large save can
    // help it. It writes to the same file and takes over the same section.
    const std::unique_ptr<TXmlModule> few = ModuleOf(QStringLiteral("E001"));
    // Twenty saves, each with 100 clients more than the one before. Each save holds the whole
    // selection so far, so the last one covers the same 2,000 clients as the large save.
    for (int from = 0; from < Clients; from += 100) {
        AddManyClients(fewValidation, fewContacts, from, from + 100);
        few->SaveSelection(firm.Folder(), fewValidation, fewContacts, options);
    }
    EXPECT_EQ(SavedText(), atOnce);
}

TEST_F(XmlModuleTest, AValueThatXmlCannotHoldAmongManyClientsRefusesTheSave) {
    Save();
    const QByteArray before = SavedText();
    // The bad client is number 1500 of 2,000, so the refusal has to come through from the middle
    // of the work and still stop the whole save.
    AddManyClients(validation, contacts, 0, 2000, 1500);
    const QString message = ThrownMessage<Exception>([&] { Save(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("The selection cannot be saved")))
        << message.toStdString();
    // None of the good clients may have reached the file either.
    EXPECT_EQ(SavedText(), before);
}
