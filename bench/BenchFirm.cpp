#include "BenchFirm.h"

#include "FirmDatabase.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

QString Padded(int number, int width) {
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

void BuildFirm(const QString& folder, int clients) {
    TFirmDatabase db = TFirmDatabase::Create(folder);
    db.BeginBulk();
    for (int i = 0; i < clients; ++i) {
        const QString id = Padded(i, 6);
        const QString engagement = QStringLiteral("E1");
        // Name order differs from ID order, as in a real firm.
        const QString name = QStringLiteral("Client %1").arg((i * 7919) % clients);
        db.AddClient({.ClientID = id,
                      .Engagement = engagement,
                      .NameSort = name.toUpper().left(20),
                      .Name1 = name,
                      .Name2 = i % 3 == 0 ? QStringLiteral("Tax") : QString()});
        for (int c = 0; c < 3; ++c)
            db.AddContact({id, engagement, Padded(c + 1, 3),
                           c == 0 ? std::optional<QString>(QStringLiteral("P")) : std::nullopt,
                           QStringLiteral("First%1").arg(c), QStringLiteral("M"),
                           QStringLiteral("Last%1").arg(i)});
        for (int p = 0; p <= 4; ++p) {
            const QString project = QStringLiteral("PRJ") + Padded(p, 3);
            const bool completed = p == 4;
            db.AddProject(
                {id, engagement, project, QStringLiteral("Project %1").arg(p), completed});
            if (completed)
                continue;
            for (int t = 0; t <= 3; ++t)
                db.AddTask({id, engagement, project, QStringLiteral("T") + Padded(t, 2),
                            QStringLiteral("Task %1").arg(t), t == 3});
        }
    }
    db.EndBulk();
}

} // namespace

QString BenchFirmFolder(int clients) {
    static QTemporaryDir root;
    static std::map<int, QString> built;
    auto found = built.find(clients);
    if (found == built.end()) {
        const QString folder = QDir(root.path()).filePath(QString::number(clients));
        BuildFirm(folder, clients);
        found = built.emplace(clients, folder).first;
    }
    return found->second;
}

TBenchModule::TBenchModule(const QString& folder) {
    Module.AdsConn.SetConnectPath(QDir(folder).filePath(TFirmDatabase::FileName()));
    Module.AdsConn.SetIsConnected(true);
    Module.GetFirmOptions();
    CorvaModule = &Module;
}

TBenchModule::~TBenchModule() {
    CorvaModule = nullptr;
}
