#include "BenchFirm.h"

#include "DemoFirm.h"
#include "dmLedgrove.h"

#include <QDir>
#include <QTemporaryDir>

#include <initializer_list>
#include <map>
#include <utility>

namespace {

qsizetype ReadFields(const TAdsQuery& query, std::initializer_list<const char*> fields) {
    qsizetype characters = 0;
    for (const char* field : fields)
        characters += query.FieldByName(QString::fromLatin1(field)).AsString().size();
    return characters;
}

} // namespace

QString BenchFirmFolder(int clients) {
    static QTemporaryDir root;
    static std::map<int, QString> built;
    auto found = built.find(clients);
    if (found == built.end()) {
        const QString folder = QDir(root.path()).filePath(QString::number(clients));
        GenerateDemoFirm(folder, {.Clients = clients, .Seed = 1});
        found = built.emplace(clients, folder).first;
    }
    return found->second;
}

qsizetype ReadClientProjects(const QString& clientID, const QString& engagement) {
    qsizetype characters = 0;
    TAdsQuery& projects = CorvaModule->qryProjects;
    projects.Reopen(
        {{QStringLiteral("ClientID"), clientID}, {QStringLiteral("Engagement"), engagement}});
    for (; !projects.Eof(); projects.Next()) {
        const QString project = projects.FieldByName(QStringLiteral("Project")).AsString();
        characters += project.size() + ReadFields(projects, {"Name"});
        TAdsQuery& tasks = CorvaModule->qryTasks;
        tasks.Reopen({{QStringLiteral("ClientID"), clientID},
                      {QStringLiteral("Engagement"), engagement},
                      {QStringLiteral("Project"), project}});
        for (; !tasks.Eof(); tasks.Next())
            characters += ReadFields(tasks, {"TaskID", "Name"});
        tasks.Close();
    }
    projects.Close();
    return characters;
}

qsizetype ReadClientContacts(const QString& clientID, const QString& engagement) {
    qsizetype characters = 0;
    TAdsQuery& contacts = CorvaModule->qryContacts;
    contacts.Reopen(
        {{QStringLiteral("ClientID"), clientID}, {QStringLiteral("Engagement"), engagement}});
    for (; !contacts.Eof(); contacts.Next())
        characters +=
            ReadFields(contacts, {"FirstName", "LastName", "PrimaryContact", "ReferenceNumber"});
    contacts.Close();
    return characters;
}
