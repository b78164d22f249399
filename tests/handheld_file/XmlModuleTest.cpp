#include "CheckTree.h"
#include "DataDocument.h"
#include "ModuleFixture.h"
#include "TestSettings.h"
#include "TreeFunctions.h"
#include "UniversalPath.h"
#include "dmXml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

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
        module.reset();
        WriteTestSettings({});
    }

    void AddClient(const QString& id, const QString& engagement, const QString& name) {
        firm.Db.AddClient({.ClientID = id, .Engagement = engagement, .Name1 = name});
    }

    QString PalmFile() const { return TXmlModule::PalmFile(local.path()); }

    QByteArray SavedText() const {
        TDataDocument document(Passphrase);
        document.LoadFromFile(PalmFile());
        EXPECT_TRUE(document.Valid());
        return document.Content();
    }

    void WritePalmFile(const QByteArray& text) const {
        QDir(local.path()).mkpath(QStringLiteral("PDA"));
        TDataDocument(Passphrase).SaveToFile(PalmFile(), text);
    }

    // The saved section of the firm's folder, parsed.
    pugi::xml_node Section(pugi::xml_document& document) const {
        const QByteArray text = SavedText();
        EXPECT_TRUE(document.load_buffer(text.constData(), static_cast<size_t>(text.size()),
                                         pugi::parse_full));
        for (pugi::xml_node section : document.child("palmdata").children("database"))
            if (QString::fromUtf8(section.attribute("path").value()) == SectionPath())
                return section;
        return {};
    }

    QString SectionPath() const { return TXmlModule::SectionPath(firm.Folder()); }

    std::unique_ptr<TXmlModule> ModuleOf(const QString& user) const {
        return std::make_unique<TXmlModule>(local.path(), user, Passphrase);
    }

    void Save() { xml->SaveSelection(firm.Folder(), validation, contacts, options); }

    void Load(TCheckTree& v, TCheckTree& c, TContactOptions& o) {
        xml->LoadSelection(firm.Folder(), v, c, o);
    }

    TCheckTreeNode* Child(TCheckTreeNode* node, const QString& key1) {
        for (TCheckTreeNode* child = node->FirstChild(); child; child = child->NextSibling())
            if (child->Key1() == key1)
                return child;
        ADD_FAILURE() << "no child " << key1.toStdString();
        return nullptr;
    }

    QTemporaryDir local;
    TTempFirm firm;
    std::unique_ptr<TConnectedModule> module;
    TCheckTree validation;
    TCheckTree contacts;
    TContactOptions options;
    std::unique_ptr<TXmlModule> xml = ModuleOf(QStringLiteral("E001"));
};

} // namespace

TEST_F(XmlModuleTest, AFirstSaveWritesTheWholeDocument) {
    TCheckTreeNode* acme = AddValidationClient(validation, QStringLiteral("Acme"),
                                               QStringLiteral("C1"), QStringLiteral("E1"), false);
    Child(acme, QStringLiteral("P2"))->SetChecked(true);
    Child(Child(acme, QStringLiteral("P2")), QStringLiteral("T1"))->SetChecked(true);
    // A checked task under an unchecked project is not written.
    Child(Child(acme, QStringLiteral("P1")), QStringLiteral("T2"))->SetChecked(true);
    AddValidationClient(validation, QStringLiteral("Baker"), QStringLiteral("C2"),
                        QStringLiteral("E1"), false);
    TCheckTreeNode* baker = AddContactClient(contacts, QStringLiteral("Baker"),
                                             QStringLiteral("C2"), QStringLiteral("E1"), false);
    Child(baker, QStringLiteral("0"))->SetChecked(true);
    Child(baker, QStringLiteral("12"))->SetChecked(true);
    AddContactClient(contacts, QStringLiteral("Crane"), QStringLiteral("C3"), QStringLiteral("E1"),
                     false);
    options = {.IncludeNote = true,
               .UseClientInfo = false,
               .Custom1 = QStringLiteral("CLIENT.PARTNER"),
               .Custom2 = QString(),
               .Custom3 = QStringLiteral("CLNTCUS.Region"),
               .Custom4 = QString()};
    Save();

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
    TCheckTreeNode* crane = AddContactClient(contacts, QStringLiteral("Crane"),
                                             QStringLiteral("C3"), QStringLiteral("E1"), true);
    contacts.Delete(crane);
    ASSERT_EQ(contacts.Count(), 3);
    Save();
    pugi::xml_document document;
    const pugi::xml_node section = Section(document);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section.child("settings").child("contacts").child("includenote"));
    EXPECT_FALSE(section.child("clients"));
    EXPECT_FALSE(section.child("contacts"));
    EXPECT_EQ(std::distance(section.begin(), section.end()), 1);
}

TEST_F(XmlModuleTest, SavingTakesOverTheFoldersSectionAndKeepsTheOthers) {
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
    AddValidationClient(validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                        QStringLiteral("E1"), false);
    Save();

    pugi::xml_document document;
    const pugi::xml_node section = Section(document);
    ASSERT_TRUE(section);
    const pugi::xml_node palmdata = document.child("palmdata");
    EXPECT_STREQ(palmdata.attribute("version").value(), "5.1");
    EXPECT_STREQ(
        palmdata.find_child([](pugi::xml_node n) { return n.type() == pugi::node_comment; })
            .value(),
        " kept ");
    std::vector<std::string> users;
    for (pugi::xml_node database : palmdata.children("database"))
        users.emplace_back(database.attribute("user").value());
    EXPECT_EQ(users, (std::vector<std::string>{"X9", "E001", "E001"}));
    EXPECT_STREQ(section.child("clients").child("client").attribute("cid").value(), "C1");
    EXPECT_FALSE(section.child("clients").child("client").next_sibling());
    EXPECT_STREQ(palmdata.first_child().child("clients").child("client").attribute("cid").value(),
                 "Z");

    // The previous owner of the section now finds nothing.
    xml = ModuleOf(QStringLiteral("A"));
    TCheckTree v, c;
    TContactOptions o;
    Load(v, c, o);
    EXPECT_EQ(v.Count(), 0);
}

TEST_F(XmlModuleTest, LoadingRestoresTheSavedChecksAndSavingAgainChangesNothing) {
    TCheckTreeNode* acme = AddValidationClient(validation, QStringLiteral("Acme"),
                                               QStringLiteral("C1"), QStringLiteral("E1"), false);
    Child(acme, QStringLiteral("P1"))->SetChecked(true);
    Child(Child(acme, QStringLiteral("P1")), QStringLiteral("T2"))->SetChecked(true);
    AddValidationClient(validation, QStringLiteral("Crane"), QStringLiteral("C3"),
                        QStringLiteral("E1"), false);
    TCheckTreeNode* acmeContacts = AddContactClient(
        contacts, QStringLiteral("Acme"), QStringLiteral("C1"), QStringLiteral("E1"), false);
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
    Load(loadedValidation, loadedContacts, loadedOptions);
    ASSERT_EQ(loadedValidation.Count(), validation.Count());
    for (TCheckTreeNode *a = validation.FirstNode(), *b = loadedValidation.FirstNode(); a;
         a = a->NextNode(), b = b->NextNode()) {
        EXPECT_EQ(a->Text(), b->Text());
        EXPECT_EQ(a->Key1(), b->Key1());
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
    EXPECT_FALSE((*module)->tblClients.Active());
    EXPECT_EQ((*module)->tblClients.IndexName(), QStringLiteral("PRIMARY"));

    xml->SaveSelection(firm.Folder(), loadedValidation, loadedContacts, loadedOptions);
    EXPECT_EQ(SavedText(), first);
}

TEST_F(XmlModuleTest, ValuesWithQuotesBracketsAndAccentsKeepTheirMeaning) {
    const QString odd = QStringLiteral("O'Re\"il]ly [é]");
    firm.Db.AddClient({.ClientID = odd, .Engagement = odd, .Name1 = QStringLiteral("Odd")});
    firm.Db.AddProject(
        {.ClientID = odd, .Engagement = odd, .Project = odd, .Name = QStringLiteral("x")});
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
    xml = ModuleOf(QStringLiteral("Jürgen\"'"));

    TCheckTreeNode* client =
        AddValidationClient(validation, QStringLiteral("Odd"), odd, odd, false);
    TCheckTreeNode* project = Child(client, odd);
    project->SetChecked(true);
    Child(project, odd)->SetChecked(true);
    TCheckTreeNode* contactClient =
        AddContactClient(contacts, QStringLiteral("Odd"), odd, odd, false);
    Child(contactClient, odd)->SetChecked(true);
    Save();

    TCheckTree v, c;
    TContactOptions o;
    Load(v, c, o);
    ASSERT_EQ(v.Count(), validation.Count());
    TCheckTreeNode* loaded = v.FirstNode()->FirstChild();
    EXPECT_EQ(loaded->Key1(), odd);
    EXPECT_EQ(loaded->Text(), odd + QStringLiteral(" - ") + odd + QStringLiteral(" Odd"));
    EXPECT_TRUE(Child(loaded, odd)->Checked());
    EXPECT_FALSE(Child(loaded, QStringLiteral("' or '1'='1"))->Checked());
    EXPECT_TRUE(Child(Child(loaded, odd), odd)->Checked());
    EXPECT_TRUE(Child(c.FirstNode()->NextSibling()->NextSibling()->NextSibling(), odd)->Checked());
}

TEST_F(XmlModuleTest, ReadingSkipsWhatTheWriterCannotProduce) {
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
    options.UseClientInfo = true;
    options.Custom1 = QStringLiteral("kept");
    Load(validation, contacts, options);
    EXPECT_TRUE(options.IncludeNote);
    EXPECT_FALSE(options.UseClientInfo);
    EXPECT_EQ(options.Custom1, QStringLiteral("kept"));
    EXPECT_EQ(options.Custom2, QStringLiteral("CLIENT.BILLER"));
    EXPECT_EQ(contacts.Count(), 0);
    // A client no longer in the firm keeps its key and gets no name, never another's.
    TCheckTreeNode* gone = validation.FirstNode()->FirstChild();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->Key1(), QStringLiteral("GONE"));
    EXPECT_EQ(gone->Text(), QStringLiteral("GONE - E1 "));
    TCheckTreeNode* baker = gone->NextSibling();
    ASSERT_TRUE(baker);
    EXPECT_EQ(baker->Text(), QStringLiteral("C2 - E1 Baker"));
    for (TCheckTreeNode* node = baker->FirstChild(); node; node = node->NextNode())
        EXPECT_FALSE(node->Checked());
}

TEST_F(XmlModuleTest, AnUnreadableFileIsLeftAloneOnLoadAndKeptBesideOnSave) {
    const struct {
        const char* name;
        bool container;
        QByteArray content;
    } cases[] = {
        {"not a container", false, "plain text, no digest"},
        {"damaged container", false, QByteArray()},
        {"content that does not parse", true, "<palmdata><database"},
        {"empty content", true, QByteArray()},
    };
    for (const auto& c : cases) {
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
            if (c.content.isEmpty())
                bytes[40] = bytes[40] == 'A' ? 'B' : 'A';
            else
                bytes = c.content;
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
        Load(v, co, o);
        EXPECT_EQ(v.Count(), 0) << c.name;
        QFile unchanged(PalmFile());
        ASSERT_TRUE(unchanged.open(QIODevice::ReadOnly));
        EXPECT_EQ(unchanged.readAll(), before) << c.name;
        unchanged.close();

        Save();
        QFile kept(PalmFile() + QStringLiteral(".unreadable"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(kept.readAll(), before) << c.name;
        pugi::xml_document document;
        EXPECT_TRUE(Section(document)) << c.name;
    }
    // A second unreadable file does not overwrite the first copy.
    QFile file(PalmFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("again unreadable");
    file.close();
    Save();
    EXPECT_TRUE(QFile::exists(PalmFile() + QStringLiteral(".unreadable")));
    EXPECT_TRUE(QFile::exists(PalmFile() + QStringLiteral(".unreadable.2")));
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
    EXPECT_EQ(TXmlModule::PalmFile(QString()),
              sep + QStringLiteral("PDA") + sep + QStringLiteral("palm.dat"));
}

TEST_F(XmlModuleTest, ASaveReadsAFileThatChangedSinceTheModuleReadOrWroteIt) {
    Save();
    // Another workstation saves its own folder's section into the same file meanwhile.
    const QByteArray ours = SavedText();
    const qsizetype end = ours.lastIndexOf("</palmdata>");
    WritePalmFile(ours.left(end) + "<database user=\"W2\" path=\"path:/elsewhere\"/></palmdata>");
    AddValidationClient(validation, QStringLiteral("Acme"), QStringLiteral("C1"),
                        QStringLiteral("E1"), false);
    Save();
    pugi::xml_document document;
    ASSERT_TRUE(Section(document).child("clients"));
    EXPECT_TRUE(document.child("palmdata").find_child_by_attribute("database", "user", "W2"));

    // The same after a load.
    TCheckTree v, c;
    TContactOptions o;
    Load(v, c, o);
    WritePalmFile(SavedText().replace("user=\"W2\"", "user=\"W3\""));
    Save();
    pugi::xml_document again;
    Section(again);
    EXPECT_TRUE(again.child("palmdata").find_child_by_attribute("database", "user", "W3"));
}
