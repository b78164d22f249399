#include "dmXml.h"

#include "CheckTree.h"
#include "DataDocument.h"
#include "Exception.h"
#include "Settings.h"
#include "TreeFunctions.h"
#include "UniversalPath.h"
#include "dmLedgrove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

TXmlModule* XmlModule = nullptr;

namespace {

const char* const UserVariable = "user";
const char* const PathVariable = "path";
const char* const PidVariable = "pid";
const char* const TidVariable = "tid";
const char* const RefVariable = "ref";

pugi::xpath_variable_set LookupVariables() {
    pugi::xpath_variable_set variables;
    for (const char* name : {UserVariable, PathVariable, PidVariable, TidVariable, RefVariable})
        variables.add(name, pugi::xpath_type_string);
    return variables;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

QString FromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

const char* BoolToText(bool value) {
    return value ? "1" : "0";
}

bool TextToBool(const char* text) {
    return std::string_view(text) != "0";
}

// Hands a value to pugixml as UTF-8; short ASCII values, which keys are, need no allocation.
template <class Set>
void WithUtf8(const QString& value, Set set) {
    constexpr qsizetype ShortValue = 64;
    char ascii[ShortValue];
    if (value.size() <= ShortValue) {
        qsizetype i = 0;
        for (; i < value.size() && value.at(i).unicode() < 0x80; ++i)
            ascii[i] = static_cast<char>(value.at(i).unicode());
        if (i == value.size()) {
            set(ascii, static_cast<size_t>(i));
            return;
        }
    }
    const QByteArray utf8 = value.toUtf8();
    set(utf8.constData(), static_cast<size_t>(utf8.size()));
}

pugi::xml_node AddChildElement(pugi::xml_node parent, const char* name) {
    return parent.append_child(name);
}

void AddTextChild(pugi::xml_node parent, const char* text) {
    parent.append_child(pugi::node_pcdata).set_value(text);
}

void AddTextChild(pugi::xml_node parent, const QString& text) {
    pugi::xml_node child = parent.append_child(pugi::node_pcdata);
    WithUtf8(text, [&](const char* bytes, size_t size) { child.set_value(bytes, size); });
}

void AddAttribute(pugi::xml_node element, const char* name, const char* value) {
    element.append_attribute(name).set_value(value);
}

void AddAttribute(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute attribute = element.append_attribute(name);
    WithUtf8(value, [&](const char* bytes, size_t size) { attribute.set_value(bytes, size); });
}

void SetAttributeValue(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    WithUtf8(value, [&](const char* bytes, size_t size) { attribute.set_value(bytes, size); });
}

const char* ContactTypeName(const QString& key2) {
    switch (ContactTypeOfKey(key2).value_or(TContactType{0xFF})) {
    case TContactType::General:
        return "general";
    case TContactType::Primary:
        return "primary";
    case TContactType::Other:
        return "other";
    }
    return nullptr;
}

// pugixml reads and writes UTF-8; the file holds the system's 8-bit code page.
QByteArray ToSystemCodePage(QByteArray utf8) {
#ifdef Q_OS_WIN
    return QString::fromUtf8(utf8).toLocal8Bit();
#else
    return utf8;
#endif
}

QByteArray FromSystemCodePage(const QByteArray& text) {
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(text).toUtf8();
#else
    return text;
#endif
}

class TByteArrayWriter : public pugi::xml_writer {
public:
    explicit TByteArrayWriter(QByteArray& text) : text_(text) {}
    void write(const void* data, size_t size) override {
        text_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }

private:
    QByteArray& text_;
};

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

TXmlModule::TXmlModule()
    : variables_(LookupVariables()),
      sectionByPath_("/palmdata/database[@path = $path]", &variables_),
      sectionByUserAndPath_("/palmdata/database[@user = $user and @path = $path]", &variables_),
      projectByPid_("project[@pid = $pid]", &variables_),
      taskByPidAndTid_("project[@pid = $pid]/task[@tid = $tid]", &variables_),
      infoByRef_("info[@ref = $ref]", &variables_) {}

TXmlModule::~TXmlModule() = default;

QString TXmlModule::PalmFile(const QString& localDataPath) {
    return PdaFolder(localDataPath) + QDir::separator() + QLatin1String("palm.dat");
}

QString TXmlModule::SectionPath(const QString& databaseFolder) {
    return QLatin1String("path:") + UniversalFolder(databaseFolder);
}

QByteArray TXmlModule::DocumentText() const {
    QByteArray text;
    TByteArrayWriter writer(text);
    for (pugi::xml_node node = XmlDom.first_child(); node; node = node.next_sibling()) {
        if (!text.isEmpty())
            text += "\r\n";
        node.print(writer, "  ", pugi::format_indent | pugi::format_no_declaration);
        while (text.endsWith('\n'))
            text.chop(1);
    }
    return ToSystemCodePage(std::move(text));
}

void TXmlModule::SaveSelection(const QString& databaseFolder, const TCheckTree& validation,
                               const TCheckTree& contacts, const TContactOptions& options) {
    BuildDocument(databaseFolder, validation, contacts, options);
    const QString localDataPath = CorvaModule->LocalDataPath;
    if (!IsDirectory(localDataPath))
        QDir().mkdir(localDataPath);
    const QString file = PalmFile(localDataPath);
    const QString folder = PdaFolder(localDataPath);
    if (!IsDirectory(folder))
        QDir().mkdir(folder);
    TDataDocument document;
    document.SaveToFile(file, DocumentText());
    documentFileText_ = document.Text();
}

bool TXmlModule::HoldsFile(const QString& file, const QString& sectionPath) const {
    if (documentFileText_.isEmpty() || (!builtSection_.isEmpty() && builtSection_ != sectionPath))
        return false;
    QFile text(file);
    return text.size() == documentFileText_.size() && text.open(QIODevice::ReadOnly) &&
           text.readAll() == documentFileText_;
}

void TXmlModule::BuildDocument(const QString& databaseFolder, const TCheckTree& validation,
                               const TCheckTree& contacts, const TContactOptions& options) {
    const QString file = PalmFile(CorvaModule->LocalDataPath);
    const QString sectionPath = SectionPath(databaseFolder);
    // A file that holds exactly the text the document was read from or written as would load as
    // the document already here: only the section rebuilt below differs, and it is rebuilt.
    if (!HoldsFile(file, sectionPath)) {
        XmlDom.reset();
        documentFileText_.clear();
        builtSection_.clear();
        if (!QFile::exists(file)) {
            NewDocument();
        } else if (!LoadDocument(file)) {
            // Nothing of an unreadable file can go into the new one: keep it whole beside it.
            const QString side = FreeSideName(file);
            if (!QFile::copy(file, side))
                throw EFileError(
                    QStringLiteral("Cannot keep a copy of the unreadable file %1 as %2")
                        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(side)));
            XmlDom.reset();
            NewDocument();
        }
    }
    documentFileText_.clear();
    builtSection_ = sectionPath;

    const std::string path = Utf8(sectionPath);
    variables_.set(PathVariable, path.c_str());
    pugi::xml_node section = XmlDom.select_node(sectionByPath_).node();
    if (section) {
        SetAttributeValue(section, "user", CorvaModule->UserEmpID);
    } else {
        section = AddChildElement(XmlDom.document_element(), "database");
        AddAttribute(section, "user", CorvaModule->UserEmpID);
        AddAttribute(section, "path", sectionPath);
    }
    section.remove_children();
    WriteSettings(section, options);
    if (validation.Count() >= 2)
        WriteClients(section, validation);
    if (contacts.Count() >= 4)
        WriteContacts(section, contacts);
}

void TXmlModule::NewDocument() {
    pugi::xml_node declaration = XmlDom.append_child(pugi::node_declaration);
    declaration.set_name("xml");
    declaration.append_attribute("version").set_value("1.0");
    AddAttribute(AddChildElement(XmlDom, "palmdata"), "version", "5.3");
}

bool TXmlModule::LoadDocument(const QString& path) {
    TDataDocument document;
    document.LoadFromFile(path);
    if (!document.Valid())
        return false;
    const QByteArray content = FromSystemCodePage(document.Content());
    // Everything outside the section stays as it was: declaration, comments, instructions.
    if (!XmlDom.load_buffer(content.constData(), static_cast<size_t>(content.size()),
                            pugi::parse_full, pugi::encoding_utf8))
        return false;
    documentFileText_ = document.Text();
    return true;
}

void TXmlModule::WriteSettings(pugi::xml_node section, const TContactOptions& options) {
    pugi::xml_node contactOptions =
        AddChildElement(AddChildElement(section, "settings"), "contacts");
    AddTextChild(AddChildElement(contactOptions, "includenote"), BoolToText(options.IncludeNote));
    AddTextChild(AddChildElement(contactOptions, "useclientinfo"),
                 BoolToText(options.UseClientInfo));
    AddTextChild(AddChildElement(contactOptions, "custom1"), options.Custom1);
    AddTextChild(AddChildElement(contactOptions, "custom2"), options.Custom2);
    AddTextChild(AddChildElement(contactOptions, "custom3"), options.Custom3);
    AddTextChild(AddChildElement(contactOptions, "custom4"), options.Custom4);
}

void TXmlModule::WriteClients(pugi::xml_node section, const TCheckTree& validation) {
    pugi::xml_node clients = AddChildElement(section, "clients");
    for (TCheckTreeNode* client = validation.FirstNode()->FirstChild(); client;
         client = client->NextSibling()) {
        pugi::xml_node clientElement = AddChildElement(clients, "client");
        AddAttribute(clientElement, "cid", client->Key1());
        AddAttribute(clientElement, "engagement", client->Key2());
        for (TCheckTreeNode* project = client->FirstChild(); project;
             project = project->NextSibling()) {
            if (!project->Checked())
                continue;
            pugi::xml_node projectElement = AddChildElement(clientElement, "project");
            AddAttribute(projectElement, "pid", project->Key1());
            for (TCheckTreeNode* task = project->FirstChild(); task; task = task->NextSibling())
                if (task->Checked())
                    AddAttribute(AddChildElement(projectElement, "task"), "tid", task->Key1());
        }
    }
}

void TXmlModule::WriteContacts(pugi::xml_node section, const TCheckTree& contacts) {
    pugi::xml_node contactsElement = AddChildElement(section, "contacts");
    TCheckTreeNode* client = contacts.FirstNode()->NextSibling()->NextSibling()->NextSibling();
    for (; client; client = client->NextSibling()) {
        pugi::xml_node contactElement = AddChildElement(contactsElement, "contact");
        AddAttribute(contactElement, "cid", client->Key1());
        AddAttribute(contactElement, "engagement", client->Key2());
        for (TCheckTreeNode* entry = client->FirstChild(); entry; entry = entry->NextSibling()) {
            if (!entry->Checked())
                continue;
            pugi::xml_node info = AddChildElement(contactElement, "info");
            if (const char* type = ContactTypeName(entry->Key2()))
                AddAttribute(info, "type", type);
            AddAttribute(info, "ref", entry->Key1());
        }
    }
}

void TXmlModule::LoadSelection(const QString& databaseFolder, TCheckTree& validation,
                               TCheckTree& contacts, TContactOptions& options) {
    const QString file = PalmFile(CorvaModule->LocalDataPath);
    if (!QFile::exists(file))
        return;
    XmlDom.reset();
    documentFileText_.clear();
    builtSection_.clear();
    if (!LoadDocument(file))
        return;
    const std::string user = Utf8(CorvaModule->UserEmpID);
    const std::string path = Utf8(SectionPath(databaseFolder));
    variables_.set(UserVariable, user.c_str());
    variables_.set(PathVariable, path.c_str());
    const pugi::xml_node section = XmlDom.select_node(sectionByUserAndPath_).node();
    if (!section)
        return;

    TAdsTable& clients = CorvaModule->tblClients;
    clients.SetIndexName(QStringLiteral("PRIMARY"));
    clients.Open();
    struct TCloseTable {
        TAdsTable& table;
        ~TCloseTable() { table.Close(); }
    } closeTable{clients};

    ForEachSavedClient(section.child("clients"), "client",
                       [&](pugi::xml_node client, const QString& id, const QString& engagement) {
                           RestoreProjectChecks(
                               client, AddValidationClient(validation, ClientName(id, engagement),
                                                           id, engagement, false));
                       });
    ForEachSavedClient(section.child("contacts"), "contact",
                       [&](pugi::xml_node contact, const QString& id, const QString& engagement) {
                           RestoreContactChecks(
                               contact, AddContactClient(contacts, ClientName(id, engagement), id,
                                                         engagement, false));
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
QString TXmlModule::ClientName(const QString& clientId, const QString& engagement) {
    TAdsTable& clients = CorvaModule->tblClients;
    return clients.FindKey({clientId, engagement})
               ? clients.FieldByName(QStringLiteral("Name")).AsString()
               : QString();
}

void TXmlModule::RestoreProjectChecks(pugi::xml_node client, TCheckTreeNode* node) {
    for (TCheckTreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        const std::string key = Utf8(child->Key1());
        if (child->Level() == 2) {
            variables_.set(PidVariable, key.c_str());
            child->SetChecked(static_cast<bool>(client.select_node(projectByPid_)));
        } else if (child->Level() == 3) {
            const std::string pid = Utf8(child->Parent()->Key1());
            variables_.set(PidVariable, pid.c_str());
            variables_.set(TidVariable, key.c_str());
            child->SetChecked(static_cast<bool>(client.select_node(taskByPidAndTid_)));
        } else {
            child->SetChecked(false);
        }
        if (child->HasChildren())
            RestoreProjectChecks(client, child);
    }
}

void TXmlModule::RestoreContactChecks(pugi::xml_node contact, TCheckTreeNode* node) {
    for (TCheckTreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->Level() == 1) {
            const std::string ref = Utf8(child->Key1());
            variables_.set(RefVariable, ref.c_str());
            child->SetChecked(static_cast<bool>(contact.select_node(infoByRef_)));
        }
        if (child->HasChildren())
            RestoreContactChecks(contact, child);
    }
}
