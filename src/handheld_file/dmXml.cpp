#include "dmXml.h"

#include "AdsConnection.h"
#include "CheckTree.h"
#include "DataDocument.h"
#include "Exception.h"
#include "ReadingStep.h"
#include "Reaper.h"
#include "Settings.h"
#include "TreeFunctions.h"
#include "UniversalPath.h"
#include "XmlText.h"
#include "dmLedgrove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThreadPool>
#include <QVarLengthArray>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

TXmlModule* XmlModule = nullptr;

namespace {

const char* const UserVariable = "user";
const char* const PathVariable = "path";

pugi::xpath_variable_set LookupVariables() {
    pugi::xpath_variable_set variables;
    for (const char* name : {UserVariable, PathVariable})
        variables.add(name, pugi::xpath_type_string);
    return variables;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

QString FromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

std::string_view BoolToText(bool value) {
    return value ? "1" : "0";
}

bool TextToBool(const char* text) {
    return std::string_view(text) != "0";
}

pugi::xml_node AddChildElement(pugi::xml_node parent, const char* name) {
    return parent.append_child(name);
}

void AddAttribute(pugi::xml_node element, const char* name, const char* value) {
    element.append_attribute(name).set_value(value);
}

void AddAttribute(pugi::xml_node element, const char* name, const QString& value) {
    element.append_attribute(name).set_value(Utf8(value).c_str());
}

void SetAttributeValue(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(Utf8(value).c_str());
}

std::string_view ContactTypeName(const QString& key2) {
    const std::optional<TContactType> type = ContactTypeOfKey(key2);
    if (!type)
        return {};
    switch (*type) {
    case TContactType::General:
        return "general";
    case TContactType::Primary:
        return "primary";
    case TContactType::Other:
        return "other";
    }
    return {};
}

// pugixml reads and our writer writes UTF-8; the file holds the system's 8-bit code page.
void ToSystemCodePage([[maybe_unused]] QByteArray& text) {
#ifdef Q_OS_WIN
    text = QString::fromUtf8(text).toLocal8Bit();
#endif
}

QByteArray FromSystemCodePage(QByteArray text) {
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(text).toUtf8();
#else
    return text;
#endif
}

void CopyAttributes(pugi::xml_node from, pugi::xml_node to) {
    for (pugi::xml_attribute attribute : from.attributes())
        to.append_copy(attribute);
}

// Whether an attribute's UTF-8 text is the key, character by character; ASCII, which keys
// mostly are, is compared without decoding.
bool IsKey(const char* utf8, const QString& key) {
    const QChar* characters = key.constData();
    qsizetype i = 0;
    for (; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == 0 || byte >= 0x80 || characters[i].unicode() >= 0x80)
            break;
        if (byte != characters[i].unicode())
            return false;
    }
    return i == key.size() ? utf8[i] == 0
                           : QAnyStringView::equal(QUtf8StringView(utf8 + i),
                                                   QStringView(characters + i, key.size() - i));
}

// Children `element` of saved elements that have `attribute`, with its value, gathered once for
// all the nodes of a client or of a project.
class TSavedChildren {
public:
    TSavedChildren() = default;
    TSavedChildren(pugi::xml_node parent, const char* element, const char* attribute) {
        Add(parent, element, attribute);
    }

    void Add(pugi::xml_node parent, const char* element, const char* attribute) {
        for (pugi::xml_node child : parent.children(element))
            if (const pugi::xml_attribute key = child.attribute(attribute))
                children_.append({key.value(), child});
    }

    // Whether one's value is `value`, compared as it stands.
    bool Has(const QString& value) const {
        return std::any_of(children_.begin(), children_.end(),
                           [&](const TChild& child) { return IsKey(child.key, value); });
    }

    // Each one whose value is `value`, in their order.
    template <class TVisit>
    void ForEach(const QString& value, TVisit visit) const {
        for (const TChild& child : children_)
            if (IsKey(child.key, value))
                visit(child.node);
    }

private:
    struct TChild {
        const char* key;
        pugi::xml_node node;
    };
    QVarLengthArray<TChild, 16> children_;
};

// A project is checked when it was saved, a task when one of its project's saved elements holds it.
void RestoreProjectChecksBelow(const TSavedChildren& projects, TCheckTreeNode* node) {
    // The saved tasks of node as a project, gathered at its first task for all of them.
    std::optional<TSavedChildren> tasks;
    for (TCheckTreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->Level() == 2) {
            child->SetChecked(projects.Has(child->Key1()));
        } else if (child->Level() == 3) {
            if (!tasks) {
                tasks.emplace();
                projects.ForEach(node->Key1(), [&](pugi::xml_node project) {
                    tasks->Add(project, "task", "tid");
                });
            }
            child->SetChecked(tasks->Has(child->Key1()));
        } else {
            child->SetChecked(false);
        }
        if (child->HasChildren())
            RestoreProjectChecksBelow(projects, child);
    }
}

void RestoreContactChecksBelow(const TSavedChildren& entries, TCheckTreeNode* node) {
    for (TCheckTreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->Level() == 1)
            child->SetChecked(entries.Has(child->Key1()));
        if (child->HasChildren())
            RestoreContactChecksBelow(entries, child);
    }
}

// The option that an element "custom1" ... "custom4" holds, or none.
QString* CustomField(TContactOptions& options, std::string_view name) {
    QString* const fields[] = {&options.Custom1, &options.Custom2, &options.Custom3,
                               &options.Custom4};
    for (int i = 0; i < 4; ++i)
        if (name == "custom" + std::to_string(i + 1))
            return fields[i];
    return nullptr;
}

bool IsDirectory(const QString& path) {
    return QFileInfo(path).isDir();
}

// The first name beside path that no file has yet: path.unreadable, then .unreadable.2, ...
QString FreeSideName(const QString& path) {
    QString candidate = path + QLatin1String(".unreadable");
    for (int n = 2; QFile::exists(candidate); ++n)
        candidate = path + QLatin1String(".unreadable.") + QString::number(n);
    return candidate;
}

} // namespace

// The file's content and the document parsed in its memory, which it needs, with the size and
// digest prefix of the file text they came from.
struct TXmlModule::TParsedFile {
    QByteArray Content;
    pugi::xml_document Document;
    qsizetype TextSize = -1;
    QByteArray TextDigest;
};

TXmlModule::TXmlModule(QString localDataPath, QString userEmpID, QByteArray passphrase)
    : localDataPath_(std::move(localDataPath)), userEmpID_(std::move(userEmpID)),
      passphrase_(std::move(passphrase)), variables_(LookupVariables()),
      sectionByPath_("/palmdata/database[@path = $path]", &variables_),
      sectionByUserAndPath_("/palmdata/database[@user = $user and @path = $path]", &variables_) {}

TXmlModule::~TXmlModule() = default;

QString TXmlModule::PalmFile(const QString& localDataPath) {
    return PdaFolder(localDataPath) + QDir::separator() + QLatin1String("palm.dat");
}

QString TXmlModule::SectionPath(const QString& databaseFolder) {
    return QLatin1String("path:") + UniversalFolder(databaseFolder);
}

void TXmlModule::SaveSelection(const QString& databaseFolder, const TCheckTree& validation,
                               const TCheckTree& contacts, const TContactOptions& options) {
    BuildDocument(databaseFolder, validation, contacts, options);
    if (!IsDirectory(localDataPath_))
        QDir().mkdir(localDataPath_);
    const QString folder = PdaFolder(localDataPath_);
    if (!IsDirectory(folder))
        QDir().mkdir(folder);
    TDataDocument document(passphrase_);
    document.SaveToFile(PalmFile(localDataPath_), documentText_);
    RememberFile(document.TextSize(), document.TextDigest());
}

void TXmlModule::RememberFile(qsizetype textSize, const QByteArray& textDigest) {
    fileSize_ = textSize;
    fileDigest_ = textDigest;
}

void TXmlModule::ForgetFile() {
    fileSize_ = -1;
    fileDigest_.clear();
}

// The file's digest prefix covers the rest of it: a file of the same size and prefix holds the
// same text.
bool TXmlModule::HoldsFile(const QString& file, const QString& sectionPath) const {
    if (fileSize_ < 0 || (!builtSection_.isEmpty() && builtSection_ != sectionPath))
        return false;
    QFile text(file);
    return QFileInfo(file).isFile() && text.size() == fileSize_ && text.open(QIODevice::ReadOnly) &&
           text.read(fileDigest_.size()) == fileDigest_;
}

void TXmlModule::BuildDocument(const QString& databaseFolder, const TCheckTree& validation,
                               const TCheckTree& contacts, const TContactOptions& options) {
    const QString file = PalmFile(localDataPath_);
    const QString sectionPath = SectionPath(databaseFolder);
    RequireXmlCharacters(userEmpID_);
    RequireXmlCharacters(sectionPath);
    // A file that holds exactly the text the document was read from or written as would load as
    // the document already here: only the section rebuilt below differs, and it is rebuilt.
    if (!HoldsFile(file, sectionPath)) {
        XmlDom.reset();
        ForgetFile();
        builtSection_.clear();
        if (!QFile::exists(file)) {
            NewDocument();
        } else if (TParsedFile parsed; ReadDocument(file, parsed)) {
            // Nothing of an unreadable file can go into the new one: keep it whole beside it.
            const QString side = FreeSideName(file);
            if (!QFile::copy(file, side))
                throw EFileError(
                    QStringLiteral("Cannot keep a copy of the unreadable file %1 as %2")
                        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(side)));
            NewDocument();
        } else {
            RememberDocument(parsed);
            KeepForSave(parsed.Document, sectionPath);
        }
    }
    ForgetFile();
    builtSection_ = sectionPath;

    const std::string path = Utf8(sectionPath);
    variables_.set(PathVariable, path.c_str());
    pugi::xml_node section = XmlDom.select_node(sectionByPath_).node();
    if (section) {
        SetAttributeValue(section, "user", userEmpID_);
    } else {
        section = AddChildElement(XmlDom.document_element(), "database");
        AddAttribute(section, "user", userEmpID_);
        AddAttribute(section, "path", sectionPath);
    }
    section.remove_children();

    documentText_.resize(0);
    // Room for as much as last time, and a little more, at once.
    documentText_.reserve(textSize_ + textSize_ / 16);
    {
        TXmlTextWriter writer(documentText_);
        writer.WriteDocument(XmlDom, section, [&](unsigned depth) {
            WriteSettings(writer, depth, options);
            if (validation.Count() >= 2)
                WriteClients(writer, depth, validation);
            if (contacts.Count() >= 4)
                WriteContacts(writer, depth, contacts);
        });
    }
    textSize_ = documentText_.size();
    ToSystemCodePage(documentText_);
}

void TXmlModule::NewDocument() {
    pugi::xml_node declaration = XmlDom.append_child(pugi::node_declaration);
    declaration.set_name("xml");
    declaration.append_attribute("version").set_value("1.0");
    AddAttribute(AddChildElement(XmlDom, "palmdata"), "version", "5.3");
}

std::optional<QString> TXmlModule::ReadDocument(const QString& path, TParsedFile& parsed) const {
    TDataDocument document(passphrase_);
    document.LoadFromFile(path);
    if (!document.DigestMatched())
        return QStringLiteral("it is damaged, cut short or not a handheld data file (its check "
                              "digits do not match its content)");
    if (!document.Valid())
        return QStringLiteral("it cannot be deciphered with this workstation's passphrase");
    parsed.Content = FromSystemCodePage(document.TakeContent());
    // Everything outside the section stays as it was: declaration, comments, instructions.
    // A document without any element is read as one without the "palmdata" root, below.
    pugi::xml_document& dom = parsed.Document;
    if (const pugi::xml_parse_result parsedText = dom.load_buffer_inplace(
            parsed.Content.data(), static_cast<size_t>(parsed.Content.size()), pugi::parse_full,
            pugi::encoding_utf8);
        !parsedText && parsedText.status != pugi::status_no_document_element)
        return QStringLiteral("its content is not a readable XML document (%1 at byte %2); it "
                              "may have been written with another passphrase")
            .arg(QString::fromUtf8(parsedText.description()))
            .arg(parsedText.offset);
    // Sections are looked up under "palmdata" and added to the root: any other root would
    // never find what it gains.
    const pugi::xml_node root = dom.document_element();
    if (std::string_view(root.name()) != "palmdata" ||
        std::any_of(dom.begin(), dom.end(),
                    [&](pugi::xml_node n) { return n.type() == pugi::node_element && n != root; }))
        return QStringLiteral("it does not hold one \"palmdata\" document");
    parsed.TextSize = document.TextSize();
    parsed.TextDigest = document.TextDigest();
    return std::nullopt;
}

void TXmlModule::RememberDocument(const TParsedFile& parsed) {
    textSize_ = parsed.Content.size();
    RememberFile(parsed.TextSize, parsed.TextDigest);
}

void TXmlModule::KeepForSave(const pugi::xml_document& parsed, const QString& sectionPath) {
    const std::string path = Utf8(sectionPath);
    variables_.set(PathVariable, path.c_str());
    const pugi::xml_node rebuilt = parsed.select_node(sectionByPath_).node();
    XmlDom.reset();
    for (pugi::xml_node node : parsed.children()) {
        if (!rebuilt || node != rebuilt.parent()) {
            XmlDom.append_copy(node);
            continue;
        }
        pugi::xml_node root = XmlDom.append_child(node.name());
        CopyAttributes(node, root);
        for (pugi::xml_node child : node.children()) {
            if (child == rebuilt)
                CopyAttributes(child, root.append_child(child.name()));
            else
                root.append_copy(child);
        }
    }
    builtSection_ = sectionPath;
}

void TXmlModule::WriteSettings(TXmlTextWriter& writer, unsigned depth,
                               const TContactOptions& options) {
    writer.Open("settings", depth);
    writer.CloseStart();
    writer.Open("contacts", depth + 1);
    writer.CloseStart();
    writer.Open("includenote", depth + 2);
    writer.TextAndEnd("includenote", BoolToText(options.IncludeNote));
    writer.Open("useclientinfo", depth + 2);
    writer.TextAndEnd("useclientinfo", BoolToText(options.UseClientInfo));
    const QString* const custom[] = {&options.Custom1, &options.Custom2, &options.Custom3,
                                     &options.Custom4};
    const std::string_view customNames[] = {"custom1", "custom2", "custom3", "custom4"};
    for (int i = 0; i < 4; ++i) {
        writer.Open(customNames[i], depth + 2);
        writer.TextAndEnd(customNames[i], *custom[i]);
    }
    writer.End("contacts", depth + 1);
    writer.End("settings", depth);
}

namespace {

// Writes an element's children: its start tag is closed before the first, and an element
// without any is written empty.
class TChildren {
public:
    TChildren(TXmlTextWriter& writer, const char* name, unsigned depth)
        : writer_(writer), name_(name), depth_(depth) {}
    void Next() {
        if (!any_)
            writer_.CloseStart();
        any_ = true;
    }
    void End() {
        if (any_)
            writer_.End(name_, depth_);
        else
            writer_.CloseEmpty();
    }

private:
    TXmlTextWriter& writer_;
    const char* name_;
    unsigned depth_;
    bool any_ = false;
};

} // namespace

namespace {

// Writes a client's element as the client's memo holds it, or writes it and keeps it as the memo.
// The element depends only on the client's subtree and on its depth, which every section's
// clients share.
template <typename Write>
void WriteKept(TXmlTextWriter& writer, const TCheckTreeNode& client, Write write) {
    if (const QByteArray* kept = client.Memo()) {
        writer.Repeat(*kept);
        return;
    }
    const qsizetype start = writer.Mark();
    write();
    client.SetMemo(writer.Since(start));
}

void WriteClient(TXmlTextWriter& writer, unsigned depth, const TCheckTreeNode& client) {
    writer.Open("client", depth);
    writer.Attribute("cid", client.Key1());
    writer.Attribute("engagement", client.Key2());
    TChildren projects(writer, "client", depth);
    for (TCheckTreeNode* project = client.FirstChild(); project; project = project->NextSibling()) {
        if (!project->Checked())
            continue;
        projects.Next();
        writer.Open("project", depth + 1);
        writer.Attribute("pid", project->Key1());
        TChildren tasks(writer, "project", depth + 1);
        for (TCheckTreeNode* task = project->FirstChild(); task; task = task->NextSibling()) {
            if (!task->Checked())
                continue;
            tasks.Next();
            writer.Open("task", depth + 2);
            writer.Attribute("tid", task->Key1());
            writer.CloseEmpty();
        }
        tasks.End();
    }
    projects.End();
}

void WriteContact(TXmlTextWriter& writer, unsigned depth, const TCheckTreeNode& client) {
    writer.Open("contact", depth);
    writer.Attribute("cid", client.Key1());
    writer.Attribute("engagement", client.Key2());
    TChildren entries(writer, "contact", depth);
    for (TCheckTreeNode* entry = client.FirstChild(); entry; entry = entry->NextSibling()) {
        if (!entry->Checked())
            continue;
        entries.Next();
        writer.Open("info", depth + 1);
        if (const std::string_view type = ContactTypeName(entry->Key2()); !type.empty())
            writer.Attribute("type", type);
        writer.Attribute("ref", entry->Key1());
        writer.CloseEmpty();
    }
    entries.End();
}

// A client's part written on its own, as a memo of the client.
using TClientWrite = void (*)(TXmlTextWriter&, unsigned, const TCheckTreeNode&);

// Writes the parts of the clients from first on that keep none, on several threads, and keeps each
// as the client's memo: a call's first save writes every client, and each part depends on the
// client's subtree alone, which no other thread touches meanwhile. A part that cannot be written
// keeps no memo; writing the clients in order then meets its error.
void WriteMissingMemos(const TCheckTreeNode* first, unsigned depth, TClientWrite write) {
    std::vector<const TCheckTreeNode*> clients;
    for (const TCheckTreeNode* client = first; client; client = client->NextSibling()) {
        if (!client->Memo())
            clients.push_back(client);
    }
    // Fewer are written faster than threads start.
    constexpr std::size_t ClientsPerTask = 128;
    if (clients.size() < 2 * ClientsPerTask)
        return;
    QThreadPool writers;
    for (std::size_t begin = 0; begin < clients.size(); begin += ClientsPerTask) {
        const std::size_t end = std::min(clients.size(), begin + ClientsPerTask);
        writers.start([&clients, begin, end, depth, write] {
            QByteArray parts;
            TXmlTextWriter writer(parts);
            for (std::size_t i = begin; i < end; ++i) {
                try {
                    WriteKept(writer, *clients[i], [&] { write(writer, depth, *clients[i]); });
                } catch (...) {
                    // The writing in order meets the same error and reports it.
                }
            }
        });
    }
    writers.waitForDone();
}

} // namespace

void TXmlModule::WriteClients(TXmlTextWriter& writer, unsigned depth,
                              const TCheckTree& validation) {
    WriteMissingMemos(validation.FirstNode()->FirstChild(), depth + 1, WriteClient);
    writer.Open("clients", depth);
    TChildren clients(writer, "clients", depth);
    for (TCheckTreeNode* client = validation.FirstNode()->FirstChild(); client;
         client = client->NextSibling()) {
        clients.Next();
        WriteKept(writer, *client, [&] { WriteClient(writer, depth + 1, *client); });
    }
    clients.End();
}

void TXmlModule::WriteContacts(TXmlTextWriter& writer, unsigned depth, const TCheckTree& contacts) {
    writer.Open("contacts", depth);
    TChildren clients(writer, "contacts", depth);
    TCheckTreeNode* client = contacts.FirstNode()->NextSibling()->NextSibling()->NextSibling();
    WriteMissingMemos(client, depth + 1, WriteContact);
    for (; client; client = client->NextSibling()) {
        clients.Next();
        WriteKept(writer, *client, [&] { WriteContact(writer, depth + 1, *client); });
    }
    clients.End();
}

std::optional<TUnreadableFile>
TXmlModule::LoadSelection(TCorvaModule& module, const QString& databaseFolder,
                          TCheckTree& validation, TCheckTree& contacts, TContactOptions& options,
                          const std::function<void()>& validationLoaded) {
    const QString file = PalmFile(localDataPath_);
    if (!QFile::exists(file))
        return std::nullopt;
    XmlDom.reset();
    ForgetFile();
    builtSection_.clear();
    // The module keeps only what the save builds on; the section is read from the parsed
    // document, which goes when the load is done. A large one takes as long to free as a step
    // takes to read: it is freed aside.
    auto parsed = std::make_unique<TParsedFile>();
    const auto freeParsed = qScopeGuard([&] { Reaper().Free(std::move(parsed)); });
    // Deciphering and parsing reads nothing of the firm: it runs aside while the client table,
    // which the names come from, is read.
    std::optional<QString> unreadable;
    TWorkAside parse([&] { unreadable = ReadDocument(file, *parsed); });
    std::optional<TReadTransaction> transaction;
    TAdsTable& clients = module.tblClients;
    const auto closeTable = qScopeGuard([&] { clients.Close(); });
    // What the user is told of a file that cannot be read goes before an error of the firm.
    std::exception_ptr tableFailure;
    try {
        transaction.emplace(module.AdsConn);
        clients.SetIndexName(QStringLiteral("PRIMARY"));
        clients.Open();
    } catch (...) {
        tableFailure = std::current_exception();
    }
    parse.Wait(module.AdsConn.Reading());
    if (unreadable)
        return TUnreadableFile{file, std::move(*unreadable), FreeSideName(file)};
    if (tableFailure)
        std::rethrow_exception(tableFailure);
    RememberDocument(*parsed);
    const QString sectionPath = SectionPath(databaseFolder);
    KeepForSave(parsed->Document, sectionPath);
    const std::string user = Utf8(userEmpID_);
    const std::string path = Utf8(sectionPath);
    variables_.set(UserVariable, user.c_str());
    variables_.set(PathVariable, path.c_str());
    const pugi::xml_node section = parsed->Document.select_node(sectionByUserAndPath_).node();
    if (!section)
        return std::nullopt;

    for (pugi::xml_node list : section.children("clients"))
        ForEachSavedClient(
            list, "client",
            [&](pugi::xml_node client, const QString& id, const QString& engagement) {
                RestoreProjectChecks(client,
                                     AddValidationClient(module, validation,
                                                         ClientName(clients, id, engagement), id,
                                                         engagement, false));
            });
    if (validationLoaded)
        validationLoaded();
    for (pugi::xml_node list : section.children("contacts"))
        ForEachSavedClient(
            list, "contact",
            [&](pugi::xml_node contact, const QString& id, const QString& engagement) {
                RestoreContactChecks(contact, AddContactClient(module, contacts,
                                                               ClientName(clients, id, engagement),
                                                               id, engagement, false));
            });
    for (pugi::xml_node option : section.child("settings").child("contacts").children()) {
        if (option.type() != pugi::node_element)
            continue;
        const std::string_view name = option.name();
        const pugi::xml_node text = option.first_child();
        if (name == "includenote")
            options.IncludeNote = TextToBool(text.value());
        else if (name == "useclientinfo")
            options.UseClientInfo = TextToBool(text.value());
        else if (QString* custom = CustomField(options, name); custom && text)
            *custom = FromUtf8(text.value());
    }
    return std::nullopt;
}

// Elements without both keys cannot come from the writer and are passed over.
void TXmlModule::ForEachSavedClient(
    pugi::xml_node list, const char* element,
    const std::function<void(pugi::xml_node, const QString&, const QString&)>& load) {
    for (pugi::xml_node client : list.children(element)) {
        const pugi::xml_attribute cid = client.attribute("cid");
        const pugi::xml_attribute engagement = client.attribute("engagement");
        if (cid && engagement)
            load(client, FromUtf8(cid.value()), FromUtf8(engagement.value()));
    }
}

// A client no longer in the client table keeps its saved key and gets no name.
QString TXmlModule::ClientName(TAdsTable& clients, const QString& clientId,
                               const QString& engagement) {
    return clients.FindKey({clientId, engagement})
               ? clients.FieldByName(QStringLiteral("Name")).AsString()
               : QString();
}

void TXmlModule::RestoreProjectChecks(pugi::xml_node client, TCheckTreeNode* node) {
    RestoreProjectChecksBelow(TSavedChildren(client, "project", "pid"), node);
}

void TXmlModule::RestoreContactChecks(pugi::xml_node contact, TCheckTreeNode* node) {
    RestoreContactChecksBelow(TSavedChildren(contact, "info", "ref"), node);
}
