/*
 * Fills a new firm database with invented staff, clients, projects, tasks, contacts and
 * appointments. The free function at the end checks the options and then runs a generator that
 * writes everything in one bulk load. Every random choice comes from one seeded number stream, so
 * the order and number of draws are part of the result: an extra draw anywhere changes the rows
 * drawn after it. Appointments are planned first against client record numbers, sorted, and then
 * written as the records with those numbers come up. Staff must therefore be added before the
 * planning, and the planning done before the clients.
 */
#include "DemoFirm.h"

#include "FirmDatabase.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// An explicitly seeded Mersenne Twister with bounded draws of our own arithmetic, so that a seed
// gives the same firm with every standard library.
class TDemoRandom {
public:
    explicit TDemoRandom(quint32 seed) : engine_(seed) {}

    // A number from 0 to count - 1.
    int Below(int count) {
        // Multiplying by count and keeping the upper 32 bits scales the draw without a division: a
        // draw of 2147483648 (half of the range) with count 100 gives 50. The 64-bit type keeps
        // the product from overflowing, and the result stays below count because the draw is below
        // 2^32. A count of 0 gives 0, which is not a valid index into an empty list.
        const quint64 draw = static_cast<quint32>(engine_());
        return static_cast<int>((draw * static_cast<quint64>(count)) >> 32);
    }
    // Both ends are included, so Between(2, 4) gives 2, 3 or 4. high must not be less than low.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Uses one draw even for 0 (always false) and 100 (always true), so changing a percentage does
    // not by itself shift the stream.
    bool Percent(int percent) { return Below(100) < percent; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        // The list must not be empty, since index 0 would be read from it. The result refers into
        // the list and lives as long as the list does.
        return items[static_cast<std::size_t>(Below(static_cast<int>(items.size())))];
    }
    const QString& Pick(const QStringList& items) {
        return items.at(Below(static_cast<int>(items.size())));
    }
    // count different numbers of 0 .. size - 1, in ascending order.
    std::vector<int> Distinct(int count, int size) {
        // A partial Fisher-Yates shuffle: only the first count places are settled, each by a swap
        // with a random place at or after it, so no number can come twice. It takes exactly count
        // draws. count must not exceed size, or the loop would run past the end of the list.
        std::vector<int> all(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            all[static_cast<std::size_t>(i)] = i;
        for (int i = 0; i < count; ++i)
            std::swap(all[static_cast<std::size_t>(i)],
                      all[static_cast<std::size_t>(Between(i, size - 1))]);
        all.resize(static_cast<std::size_t>(count));
        // Sorting makes callers write their rows in the order of the code tables, whatever order
        // the numbers were drawn in.
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    // The single source of chance for the whole run; copying this object would make two streams
    // that repeat each other.
    std::mt19937 engine_;
};

// The literals hold accented names such as Chloé, so they are decoded as UTF-8 rather than
// Latin-1.
QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

// Empty text stays NULL in the database.
QString OrNull(const char* text) {
    // A default QString is null, which Qt keeps apart from an empty one. Susan Okafor, who has no
    // middle name here, gets the null one.
    return *text ? QString::fromUtf8(text) : QString();
}

struct TCode {
    const char* ID;
    const char* Name;
};

struct TStaffName {
    const char* First;
    const char* Middle;
    const char* Last;
};

// The first one is the demo employee, a manager; then the partners, the other managers and the
// staff accountants.
const TStaffName StaffNames[] = {
    {"Dana", "Marie", "Whitaker"},   {"Harold", "J", "Brennan"},
    {"Susan", "", "Okafor"},         {"Richard", "Allen", "Lindqvist"},
    {"Margaret", "E", "Castillo"},   {"Thomas", "", "Nguyen"},
    {"Priya", "K", "Raman"},         {"Michael", "", "O'Connell"},
    {"Elena", "Sofia", "Marchetti"}, {"James", "R", "Abernathy"},
    {"Kevin", "", "Nguyen"},         {"Laura", "Beth", "Schmidt"},
    {"Andre", "", "Dupont"},         {"Rachel", "L", "Goldberg"},
    {"Daniel", "", "Kowalski"},      {"Mei", "", "Chen"},
    {"Samuel", "T", "Ortega"},       {"Fatima", "", "Haddad"},
    {"Brian", "P", "McAllister"},    {"Zoë", "", "Müller"},
};
// Taken from the table, so added rows count by themselves. The three positions below do not
// follow: with them, rows 1 to 4 are partners, 5 to 9 managers and 10 to 19 accountants, and a
// name inserted among the partners or managers needs them moved.
constexpr int StaffCount = static_cast<int>(std::size(StaffNames));
constexpr int FirstPartner = 1;
constexpr int FirstManager = 5;
constexpr int FirstAccountant = 10;

// The position matters: row 0 is the main office, which half of the clients get, and rows 1 to 3
// share the other half. NewClient has these positions written out, so a fifth office would get no
// clients until that range is widened.
const TCode Offices[] = {
    {"01", "Riverside (Main Office)"},
    {"02", "Northgate"},
    {"03", "Harbor Point"},
    {"04", "Westfield"},
};

const TCode BusinessGroups[] = {
    {"AUDIT", "Audit & Assurance"}, {"TAX", "Tax Services"},          {"SMB", "Small Business"},
    {"NFP", "Not-for-Profit"},      {"MEDICAL", "Medical Practices"},
};
constexpr int BusinessGroupCount = static_cast<int>(std::size(BusinessGroups));
// Row 0 is given to about 80% of the persons and row 1 to the rest, by position.
const TCode PersonalGroups[] = {
    {"INDIV", "Individuals"},
    {"ESTATE", "Trusts & Estates"},
};

const TCode Workcodes[] = {
    {"100", "Audit fieldwork"},
    {"110", "Audit planning"},
    {"120", "Audit review"},
    {"200", "Review engagement"},
    {"210", "Compilation"},
    {"300", "Individual tax preparation"},
    {"310", "Corporate tax preparation"},
    {"320", "Partnership tax preparation"},
    {"330", "Trust and estate tax preparation"},
    {"340", "Tax research"},
    {"350", "Tax planning"},
    {"360", "IRS correspondence"},
    {"370", "Sales and use tax"},
    {"400", "Payroll processing"},
    {"410", "Payroll tax filings"},
    {"500", "Bookkeeping"},
    {"510", "Bank reconciliation"},
    {"520", "Financial statement preparation"},
    {"600", "Business advisory"},
    {"610", "Business valuation"},
    {"620", "Budgeting and forecasting"},
    {"700", "Estate planning"},
    {"710", "Retirement planning"},
    {"800", "Client meeting"},
    {"810", "Telephone consultation"},
    {"820", "Travel"},
    {"900", "Administration"},
    {"910", "Training"},
    {"920", "Marketing"},
    {"990", "Other non-billable time"},
};

// The template client picks rows 0, 3 and 7 by position, so reordering this table changes its
// projects. Each client record gets a project code at most once, because the rows are drawn
// without repeats.
const TCode ProjectTypes[] = {
    {"AUDIT", "Annual Audit"},         {"REVIEW", "Financial Statement Review"},
    {"COMPILE", "Compilation"},        {"1040", "Individual Tax Return"},
    {"1120", "Corporate Tax Return"},  {"1065", "Partnership Return"},
    {"PAYROLL", "Payroll Services"},   {"BOOKS", "Monthly Bookkeeping"},
    {"ADVISORY", "Business Advisory"}, {"ESTATE", "Estate Planning"},
    {"QTRLY", "Quarterly Estimates"},
};
constexpr int ProjectTypeCount = static_cast<int>(std::size(ProjectTypes));

// The first three rows are the tasks of each template project. New rows at the end leave those
// alone but change the draws for the other clients.
const TCode TaskTypes[] = {
    {"PLAN", "Planning"},
    {"DOCS", "Document Request"},
    {"FIELD", "Fieldwork"},
    {"ENTRY", "Data Entry"},
    {"RECON", "Reconciliations"},
    {"PREP", "Preparation"},
    {"REVIEW", "Manager Review"},
    {"SIGNOFF", "Partner Sign-off"},
    {"DELIVER", "Delivery to Client"},
    {"FILE", "E-filing"},
};
constexpr int TaskTypeCount = static_cast<int>(std::size(TaskTypes));

struct TCustomField {
    const char* FieldName;
    const char* Alias;
};
// The order is shared with AddClientRecord, which passes its values as fiscal year end, entity
// type and referral without naming the fields. Reordering one without the other would put values
// under the wrong field.
const TCustomField CustomFields[] = {
    {"FISCALYE", "Fiscal Year End"},
    {"ENTITYTYP", "Entity Type"},
    {"REFERRAL", "Referred By"},
};

// Ranges of the rows that belong to one client record.
constexpr int MinContacts = 1;
constexpr int MaxContacts = 5;
constexpr int MinProjects = 2;
// Must not exceed the number of project types (11), because Distinct cannot give more different
// rows than there are. The same holds for MaxTasks and the 10 task types.
constexpr int MaxProjects = 6;
constexpr int MaxTasks = 6;

// An appointment whose person, day and state are settled, but whose project and task are still
// open because the client's work does not exist yet. Detail says how far down it should point.
struct TPlannedAppointment {
    enum class TDetail { Client, Project, Task };
    QString EmpID;
    QDate Date;
    // Has three states: done, not done, and no value at all.
    std::optional<bool> Completed;
    TDetail Detail = TDetail::Client;
};

// What is remembered of a written task so that appointments can refer to it and prefer unfinished
// work.
struct TGeneratedTask {
    QString TaskID;
    bool Completed = false;
};

struct TGeneratedProject {
    QString Project;
    bool Completed = false;
    std::vector<TGeneratedTask> Tasks;
};

// The part of a client that is the same in each of its engagements. It is drawn once per client
// and copied into one record per engagement, so the records agree on name, partner, manager,
// office and group.
struct TClientIdentity {
    QString ClientID;
    QString NameSort;
    QString Name1;
    bool Person = false;
    QString FirstName;
    QString MiddleName;
    QString LastName;
    QString Partner;
    QString Manager;
    QString OfficeID;
    QString GroupID;
};

class TDemoFirmGenerator {
public:
    // The current date is used when no valid date is given, so repeating a firm exactly takes the
    // same Today as well as the same seed. The database is created here, before any row is
    // generated, which is why the options are checked by the caller first.
    TDemoFirmGenerator(const QString& folder, const TDemoFirmOptions& options)
        : options_(options), today_(options.Today.isValid() ? options.Today : QDate::currentDate()),
          random_(options.Seed),
          db_(options.ServerUri.isEmpty()
                  ? TFirmDatabase::Create(folder)
                  : TFirmDatabase::CreateOnServer(folder, options.ServerUri, options.ServerPassword,
                                                  {.ReplaceDatabase = options.ReplaceDatabase,
                                                   .SetRolePassword = options.SetRolePassword})) {}

    // The order is binding in places: AddStaff fills the lists that PlanAppointments and
    // AddClients pick from, and PlanAppointments sets the position from which AddClients reads.
    // The steps before PlanAppointments draw no random numbers, so changes to offices or work
    // codes leave the chosen clients as they were.
    void Generate() {
        db_.BeginBulk();
        QByteArray firmOptions(256, '\0');
        firmOptions[1] = 1;
        firmOptions[2] = 1;
        db_.SetFirmOptions(firmOptions);
        AddOffices();
        AddGroups();
        AddStaff();
        AddWorkcodes();
        AddDataDictionary();
        AddTemplateClient();
        PlanAppointments();
        AddClients();
        db_.EndBulk();
    }

private:
    void AddOffices() {
        for (const TCode& office : Offices)
            db_.AddOffice({.OfficeID = QString::fromUtf8(office.ID),
                           .Name1 = QString::fromUtf8(office.Name)});
    }

    void AddGroups() {
        const auto add = [this](const TCode& group) {
            db_.AddGroup(
                {.GroupID = QString::fromUtf8(group.ID), .Name = QString::fromUtf8(group.Name)});
        };
        std::for_each(std::begin(BusinessGroups), std::end(BusinessGroups), add);
        std::for_each(std::begin(PersonalGroups), std::end(PersonalGroups), add);
    }

    // The demo employee comes first; the others take the next IDs E001, E002, ... that are not
    // the demo employee's.
    void AddStaff() {
        // Advances past a skipped ID as well. With E002 as the demo employee, the others become
        // E001, E003, E004 and so on.
        int number = 0;
        for (int position = 0; position < StaffCount; ++position) {
            const TStaffName& name = StaffNames[position];
            QString empId = options_.DemoEmpID;
            // Starting from the demo employee's own ID makes the loop run at least once for
            // everybody else, and once more if the new ID happens to be the demo employee's.
            // Position 0 leaves it at once and keeps that ID.
            while (position > 0 && empId == options_.DemoEmpID)
                empId = QStringLiteral("E%1").arg(++number, 3, 10, QLatin1Char('0'));
            db_.AddStaff({.EmpID = empId,
                          .FirstName = OrNull(name.First),
                          .MiddleName = OrNull(name.Middle),
                          .LastName = OrNull(name.Last)});
            // Position 0 matches neither of the first two tests and so lands among the managers,
            // as the demo employee should.
            if (position >= FirstAccountant)
                accountants_.push_back(empId);
            else if (position >= FirstPartner && position < FirstManager)
                partners_.push_back(empId);
            else
                managers_.push_back(empId);
            if (position > 0)
                otherStaff_.push_back(empId);
        }
        // Partners and managers without the demo employee. AddProjects gives the demo employee a
        // share of its own, which picking from managers_ here would increase unnoticed.
        leaders_ = partners_;
        for (const QString& manager : managers_)
            if (manager != options_.DemoEmpID)
                leaders_.push_back(manager);
    }

    void AddWorkcodes() {
        for (const TCode& code : Workcodes)
            db_.AddWorkcode({.Workcode = QString::fromUtf8(code.ID),
                             .Description = QString::fromUtf8(code.Name)});
    }

    // DDFIELDS describes the columns of several tables; for CLNTCUS its key rows are written in
    // another letter case than the columns, as the product has them.
    void AddDataDictionary() {
        db_.Exec(QStringLiteral("INSERT INTO DDFIELDS VALUES ('CLIENT', 'Name1', 'Client Name'), "
                                "('CLIENT', 'NameSort', 'Sort Name'), "
                                "('STAFF', 'EmpID', 'Employee'), "
                                "('CLNTCUS', 'CLIENTID', 'Client ID')"));
        db_.AddClientCustomField(QString::fromUtf8(CustomFields[0].FieldName),
                                 QString::fromUtf8(CustomFields[0].Alias));
        // Written between the first custom field and the others, so the two key rows of CLNTCUS do
        // not stand next to each other in insertion order.
        db_.Exec(
            QStringLiteral("INSERT INTO DDFIELDS VALUES ('CLNTCUS', 'engagement', 'Engagement')"));
        for (std::size_t i = 1; i < std::size(CustomFields); ++i)
            db_.AddClientCustomField(QString::fromUtf8(CustomFields[i].FieldName),
                                     QString::fromUtf8(CustomFields[i].Alias));
    }

    // The product keeps the projects and tasks that new clients start from under this client;
    // they are the demo employee's, so that leaving them out of a selection is visible.
    void AddTemplateClient() {
        const QString id = QStringLiteral("TEMPLATE");
        const QString engagement = QStringLiteral("TEMPL");
        db_.AddClient({.ClientID = id,
                       .Engagement = engagement,
                       .NameSort = id,
                       .Name1 = QStringLiteral("Template Client"),
                       .OfficeID = QString::fromUtf8(Offices[0].ID)});
        // Gives AUDIT, 1040 and BOOKS, each with the tasks PLAN, DOCS and FIELD. This client is
        // not counted in options_.Clients and has no record number, so no planned appointment can
        // fall on it.
        for (int type : {0, 3, 7}) {
            const QString project = QString::fromUtf8(ProjectTypes[type].ID);
            db_.AddProject({.ClientID = id,
                            .Engagement = engagement,
                            .Project = project,
                            .Name = QString::fromUtf8(ProjectTypes[type].Name),
                            .InCharge = options_.DemoEmpID,
                            .TeamLeader = options_.DemoEmpID});
            for (int task = 0; task < 3; ++task)
                db_.AddTask({.ClientID = id,
                             .Engagement = engagement,
                             .Project = project,
                             .TaskID = QString::fromUtf8(TaskTypes[task].ID),
                             .Name = QString::fromUtf8(TaskTypes[task].Name),
                             .EmpID = options_.DemoEmpID});
        }
    }

    // Appointments are decided before the clients and written with the client they are for.
    // The demo employee has a full coming week (today to seven days on) and a lighter calendar
    // around it; the other staff have a few appointments each. A few are internal, without a
    // client.
    void PlanAppointments() {
        using TDetail = TPlannedAppointment::TDetail;
        // The arguments, among them the draws made by state, are evaluated before this body runs,
        // so the order of draws is fixed: first the state, then the detail, then the client.
        const auto plan = [this](const QString& empId, int day, std::optional<bool> completed) {
            const int detail = random_.Below(100);
            // Of 100 draws, 0 to 14 stay at the client, 15 to 39 name a project and 40 to 99 name
            // a task: 15%, 25% and 60%.
            TPlannedAppointment appointment{
                .EmpID = empId,
                .Date = today_.addDays(day),
                .Completed = completed,
                .Detail = detail < 15 ? TDetail::Client
                                      : (detail < 40 ? TDetail::Project : TDetail::Task)};
            // Without clients there is no record number to draw, so every appointment becomes
            // internal and is written at once. Otherwise about one in twenty is, and the rest wait
            // under a record number from 0 to Clients - 1.
            if (options_.Clients == 0 || random_.Percent(5))
                AddAppointment(appointment, QString(), QString(), {});
            else
                plannedAppointments_.emplace_back(random_.Below(options_.Clients),
                                                  std::move(appointment));
        };
        // Of the share that is not completed, a quarter gets no value and the rest false. With 40,
        // draws 0 to 39 are completed, 40 to 54 have no value (60 / 4 = 15) and 55 to 99 are not
        // completed.
        const auto state = [this](int completedPercent) -> std::optional<bool> {
            const int draw = random_.Below(100);
            if (draw < completedPercent)
                return true;
            return draw < completedPercent + (100 - completedPercent) / 4 ? std::nullopt
                                                                          : std::optional(false);
        };
        // Eight days with both ends counted, and two to four appointments on each: 16 to 32 in
        // all. Today has more completed ones than the days after it.
        for (int day = 0; day <= 7; ++day)
            for (int count = random_.Between(2, 4); count > 0; --count)
                plan(options_.DemoEmpID, day, state(day == 0 ? 40 : 10));
        // The three weeks before and the three after, leaving out the days filled above. Each gets
        // none, one or two appointments; those in the past are mostly completed, and those ahead
        // are not completed or have no value.
        for (int day = -21; day <= 28; ++day)
            if (day < 0 || day > 7)
                for (int count = random_.Below(3); count > 0; --count)
                    plan(options_.DemoEmpID, day, state(day < 0 ? 80 : 0));
        // At most one appointment a day for each person, on about half of the days.
        for (const QString& empId : otherStaff_)
            for (int day = -7; day <= 14; ++day)
                if (random_.Percent(50))
                    plan(empId, day, state(day < 0 ? 80 : 10));
        // AddClientRecord reads this list in one pass, so it must ascend by record number. A
        // stable sort keeps appointments of the same record in the order they were planned; a
        // plain sort could order them differently from one standard library to another.
        std::stable_sort(plannedAppointments_.begin(), plannedAppointments_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Set after the last change to the list, because adding or sorting later would make the
        // position invalid or wrong.
        nextAppointment_ = plannedAppointments_.begin();
    }

    void AddClients() {
        const QStringList engagements{QString::number(today_.year() - 1),
                                      QString::number(today_.year()), QStringLiteral("TAX")};
        int number = 0;
        // Clients counts records, one for each client and engagement, and not different clients.
        // record is raised where a record is written; number is raised once per client, so it
        // falls behind when a client has several engagements.
        for (int record = 0; record < options_.Clients;) {
            const TClientIdentity client = NewClient(++number);
            // 70% have one engagement, about 20% two (67% of the other 30) and about 10% three.
            const int wanted = random_.Percent(70) ? 1 : (random_.Percent(67) ? 2 : 3);
            // The last client is cut short if needed, so that exactly the requested number of
            // records is written.
            const int count = std::min(wanted, options_.Clients - record);
            const int first = random_.Below(3);
            std::vector<int> chosen;
            // Takes neighbouring engagements and wraps around, which gives no engagement twice.
            // Starting at 2 with a count of 2 gives 2 and 0, sorted to 0 and 2: last year and TAX.
            for (int i = 0; i < count; ++i)
                chosen.push_back((first + i) % 3);
            std::sort(chosen.begin(), chosen.end());
            for (int engagement : chosen)
                AddClientRecord(record++, client, engagements.at(engagement));
        }
    }

    QString FirstName() { return random_.Pick(firstNames_); }
    QString LastName() { return random_.Pick(lastNames_); }
    // Draws that build one text are made one after the other, as the operands of + are not
    // evaluated in a fixed order.
    QString FullName() {
        const QString first = FirstName();
        return first + QLatin1Char(' ') + LastName();
    }
    QString BusinessName() {
        const QString word = random_.Pick(businessWords_);
        return word + QLatin1Char(' ') + random_.Pick(industries_);
    }
    QString Initial() { return QString(QLatin1Char(static_cast<char>('A' + random_.Below(26)))); }

    // Makes the identity once, before the number of engagements is drawn. The number becomes an ID
    // padded with zeros, such as C00001.
    TClientIdentity NewClient(int number) {
        TClientIdentity client;
        client.ClientID = QStringLiteral("C%1").arg(number, 5, 10, QLatin1Char('0'));
        client.Person = random_.Percent(40);
        QString sortName;
        if (client.Person) {
            client.FirstName = FirstName();
            client.MiddleName = random_.Percent(60) ? Initial() : QString();
            client.LastName = LastName();
            client.Name1 = client.LastName + QLatin1String(", ") + client.FirstName;
            if (!client.MiddleName.isEmpty())
                client.Name1 += QLatin1Char(' ') + client.MiddleName + QLatin1Char('.');
            // The sort name leaves out the comma and the middle initial: a client shown as "Smith,
            // James R." is sorted as SMITH JAMES.
            sortName = client.LastName + QLatin1Char(' ') + client.FirstName;
            client.GroupID = QString::fromUtf8(random_.Percent(80) ? PersonalGroups[0].ID
                                                                   : PersonalGroups[1].ID);
        } else {
            // Three kinds of business name: a word and a trade, an owner and a trade, or two
            // surnames joined by "&". Only the last kind takes a partnership suffix.
            const int pattern = random_.Below(3);
            if (pattern == 0) {
                sortName = BusinessName();
            } else if (pattern == 1) {
                const QString owner = LastName();
                sortName = owner + QLatin1Char(' ') + random_.Pick(industries_);
            } else {
                const QString first = LastName();
                sortName = first + QLatin1String(" & ") + LastName();
            }
            client.Name1 = sortName + QLatin1Char(' ') +
                           (pattern == 2 ? random_.Pick(partnershipSuffixes_)
                                         : random_.Pick(companySuffixes_));
            client.GroupID =
                QString::fromUtf8(BusinessGroups[random_.Below(BusinessGroupCount)].ID);
        }
        // About one client in twenty has no group. Clearing it afterwards keeps the group draw in
        // the stream.
        if (random_.Percent(5))
            client.GroupID.clear();
        // Cut to 20 characters, so "Silver Creek Construction" becomes "SILVER CREEK CONSTRU". The
        // trim comes after the cut, because the cut can leave a space at the end. Different
        // clients can share a sort name.
        client.NameSort = sortName.toUpper().left(20).trimmed();
        client.Partner = random_.Pick(partners_);
        // managers_ holds the demo employee too, so the real share is higher than 12%: one in six
        // of the other 88% adds nearly 15, about 27% in all.
        client.Manager = random_.Percent(12) ? options_.DemoEmpID : random_.Pick(managers_);
        client.OfficeID = QString::fromUtf8(
            random_.Percent(50) ? Offices[0].ID : Offices[random_.Between(1, 3)].ID);
        return client;
    }

    // Empty for many (NULL or ''); otherwise a second line that fits the client.
    QString Name2(const TClientIdentity& client, const QString& engagement) {
        // One draw decides the whole choice: 0 to 9 give '' and 10 to 39 NULL, 40 to 79 a line
        // about a person or trade name, and 80 to 99 a line about the engagement.
        const int draw = random_.Below(100);
        if (draw < 40)
            return draw < 10 ? QStringLiteral("") : QString();
        if (draw >= 80) {
            // Tells the year engagements, such as 2024, from TAX by their first character.
            if (engagement.at(0).isDigit())
                return QLatin1String("Fiscal Year ") + engagement;
            return QStringLiteral("Tax Filings");
        }
        if (client.Person && draw < 65)
            return QLatin1String("& ") + FirstName() + QLatin1Char(' ') + client.LastName;
        if (client.Person)
            return QLatin1String("c/o ") + FullName();
        if (draw < 65)
            return QLatin1String("Attn: ") + FullName();
        return QLatin1String("dba ") + BusinessName();
    }

    void AddClientRecord(int record, const TClientIdentity& client, const QString& engagement) {
        // Drawn before the record is written because AddProjects needs it too: a dropped client
        // has its projects, and with them its tasks, completed.
        const bool dropped = random_.Percent(5);
        // Values inside braces are evaluated from first to last, so the draws for Name2, the date,
        // the accountant and the biller have a fixed order. The same draws as plain function
        // arguments would not.
        db_.AddClient(
            {.ClientID = client.ClientID,
             .Engagement = engagement,
             .NameSort = client.NameSort,
             .Name1 = client.Name1,
             .Name2 = Name2(client, engagement),
             .DroppedDate =
                 dropped ? std::optional(
                               today_.addDays(-random_.Between(30, 1500)).toString(Qt::ISODate))
                         : std::nullopt,
             .Partner = client.Partner,
             .Manager = client.Manager,
             .OfficeID = client.OfficeID,
             .GroupID = client.GroupID,
             .Accountant = random_.Percent(90) ? random_.Pick(accountants_) : QString(),
             .Biller = random_.Percent(80) ? client.Partner : QString()});
        AddContacts(client, engagement);
        const std::vector<TGeneratedProject> projects = AddProjects(client, engagement, dropped);
        // About one record in ten gets no custom values at all. For the others the values follow
        // the order of CustomFields, and half of them have no referral.
        if (random_.Percent(90))
            db_.SetClientCustomValues(client.ClientID, engagement,
                                      {random_.Pick(fiscalYearEnds_),
                                       client.Person
                                           ? (random_.Percent(85) ? QStringLiteral("Individual")
                                                                  : QStringLiteral("Trust"))
                                           : random_.Pick(entityTypes_),
                                       random_.Percent(50) ? QString() : FullName()});
        // Goes on from where the previous record stopped. This relies on AddClients passing each
        // record number in ascending order without gaps: if one were skipped, its appointments
        // would hold up the position and none of the later ones would be written.
        for (; nextAppointment_ != plannedAppointments_.end() && nextAppointment_->first == record;
             ++nextAppointment_)
            AddAppointment(nextAppointment_->second, client.ClientID, engagement, projects);
    }

    void AddContacts(const TClientIdentity& client, const QString& engagement) {
        const int count = random_.Between(MinContacts, MaxContacts);
        for (int i = 0; i < count; ++i) {
            // The first contact is the primary one, marked P. Of the others, 55% have no mark, 15%
            // a lowercase p and 30% one of S, B or O, so the lowercase letter can occur beside a P
            // in the same record.
            std::optional<QString> kind;
            if (i == 0)
                kind = QStringLiteral("P");
            else if (const int draw = random_.Below(100); draw >= 55)
                kind = draw < 70 ? QStringLiteral("p") : random_.Pick(otherContactKinds_);
            // A person is their own first contact, under the client's name. Later contacts of a
            // person share the surname about half of the time, like a family.
            const bool self = i == 0 && client.Person;
            db_.AddContact(
                {.ClientID = client.ClientID,
                 .Engagement = engagement,
                 .ReferenceNumber = QStringLiteral("%1").arg(++contacts_, 7, 10, QLatin1Char('0')),
                 .PrimaryContact = kind,
                 .FirstName = self ? client.FirstName : FirstName(),
                 .MiddleName =
                     self ? client.MiddleName : (random_.Percent(50) ? Initial() : QString()),
                 .LastName = self || (client.Person && random_.Percent(50)) ? client.LastName
                                                                            : LastName()});
        }
    }

    std::vector<TGeneratedProject> AddProjects(const TClientIdentity& client,
                                               const QString& engagement, bool dropped) {
        // Year engagements get the year in the project name, as in "Annual Audit 2024"; TAX gets
        // nothing added.
        const QString suffix =
            engagement.at(0).isDigit() ? QLatin1Char(' ') + engagement : QString();
        std::vector<TGeneratedProject> projects;
        for (int type :
             random_.Distinct(random_.Between(MinProjects, MaxProjects), ProjectTypeCount)) {
            // With a dropped client the second test is skipped and takes no draw.
            TGeneratedProject project{.Project = QString::fromUtf8(ProjectTypes[type].ID),
                                      .Completed = dropped || random_.Percent(25)};
            db_.AddProject(
                {.ClientID = client.ClientID,
                 .Engagement = engagement,
                 .Project = project.Project,
                 .Name = QString::fromUtf8(ProjectTypes[type].Name) + suffix,
                 .Completed = project.Completed,
                 .InCharge = random_.Percent(8) ? options_.DemoEmpID : random_.Pick(leaders_),
                 .TeamLeader =
                     random_.Percent(10)
                         ? QString()
                         : (random_.Percent(5) ? options_.DemoEmpID : random_.Pick(otherStaff_))});
            for (int task : random_.Distinct(random_.Between(0, MaxTasks), TaskTypeCount)) {
                // A completed project has no open tasks. The reverse does not hold: the tasks of
                // an open project can all be completed, or there can be none.
                const TGeneratedTask generated{.TaskID = QString::fromUtf8(TaskTypes[task].ID),
                                               .Completed =
                                                   project.Completed || random_.Percent(30)};
                db_.AddTask({.ClientID = client.ClientID,
                             .Engagement = engagement,
                             .Project = project.Project,
                             .TaskID = generated.TaskID,
                             .Name = QString::fromUtf8(TaskTypes[task].Name),
                             .Completed = generated.Completed,
                             .EmpID = random_.Percent(5)
                                          ? QString()
                                          : (random_.Percent(10) ? options_.DemoEmpID
                                                                 : random_.Pick(otherStaff_))});
                project.Tasks.push_back(generated);
            }
            // Moved after its tasks are in, since project is empty of them from here on.
            projects.push_back(std::move(project));
        }
        return projects;
    }

    // An appointment on the client's open work where there is some.
    void AddAppointment(const TPlannedAppointment& planned, const QString& clientId,
                        const QString& engagement, const std::vector<TGeneratedProject>& projects) {
        using TDetail = TPlannedAppointment::TDetail;
        // Both stay null unless set below, so the appointment falls back to the next higher level:
        // a task appointment on a project without tasks names the project, and an internal one,
        // which comes with an empty list, names neither.
        QString projectId;
        QString taskId;
        if (planned.Detail != TDetail::Client && !projects.empty()) {
            const TGeneratedProject& project = PreferOpen(projects);
            projectId = project.Project;
            if (planned.Detail == TDetail::Task && !project.Tasks.empty())
                taskId = PreferOpen(project.Tasks).TaskID;
        }
        db_.AddAppointment({.EmpID = planned.EmpID,
                            .ApptDate = planned.Date.toString(Qt::ISODate),
                            .ClientID = clientId,
                            .Engagement = engagement,
                            .ProjectID = projectId,
                            .TaskID = taskId,
                            .Completed = planned.Completed});
    }

    template <typename T>
    const T& PreferOpen(const std::vector<T>& items) {
        // Holds pointers into items rather than copies, so the returned reference is to an element
        // of the caller's list and stays valid after this local list is gone. items must not be
        // empty. If everything is completed, the choice is made among all of it, also with one
        // draw.
        std::vector<const T*> open;
        for (const T& item : items)
            if (!item.Completed)
                open.push_back(&item);
        return open.empty() ? random_.Pick(items) : *random_.Pick(open);
    }

    // A reference, so the caller's options must outlive the generator.
    const TDemoFirmOptions& options_;
    // Read once, so that all dates of a run are counted from the same day, even if it passes
    // midnight.
    const QDate today_;
    TDemoRandom random_;
    TFirmDatabase db_;

    std::vector<QString> partners_;
    // Includes the demo employee, unlike otherStaff_ and leaders_.
    std::vector<QString> managers_;
    std::vector<QString> accountants_;
    std::vector<QString> otherStaff_;
    std::vector<QString> leaders_;
    qint64 contacts_ = 0;
    // The number is that of the client record the appointment is for, counted from 0.
    std::vector<std::pair<int, TPlannedAppointment>> plannedAppointments_;
    std::vector<std::pair<int, TPlannedAppointment>>::const_iterator nextAppointment_;

    // The content and order of these lists belong to what a seed produces: adding or moving an
    // entry changes the picks, though not the number of draws.
    const QStringList firstNames_ = Words(
        {"James",  "Mary",     "Robert",  "Patricia", "John",   "Jennifer", "Michael", "Linda",
         "David",  "Barbara",  "William", "Susan",    "Joseph", "Jessica",  "Charles", "Sarah",
         "Carlos", "Karen",    "Luis",    "Lisa",     "Wei",    "Nancy",    "Ahmed",   "Betty",
         "Raj",    "Sandra",   "Kenji",   "Ashley",   "Ivan",   "Emily",    "Omar",    "Donna",
         "Pedro",  "Michelle", "Liam",    "Amélie",   "Noah",   "Sofia",    "Ethan",   "Chloé",
         "Mateo",  "Aisha",    "Lucas",   "Hannah",   "Oliver", "Ingrid",   "Jamal",   "Grace"});
    const QStringList lastNames_ = Words(
        {"Smith",     "Johnson",   "Williams", "Brown",     "Jones",    "Garcia",   "Miller",
         "Davis",     "Rodriguez", "Martinez", "Hernandez", "Lopez",    "Gonzalez", "Wilson",
         "Anderson",  "Thomas",    "Taylor",   "Moore",     "Jackson",  "Martin",   "Lee",
         "Perez",     "Thompson",  "White",    "Harris",    "Sanchez",  "Clark",    "Ramirez",
         "Lewis",     "Robinson",  "Walker",   "Young",     "Allen",    "King",     "Wright",
         "Scott",     "Torres",    "Nguyen",   "Hill",      "Flores",   "Green",    "Adams",
         "Nelson",    "Baker",     "Hall",     "Rivera",    "Campbell", "Mitchell", "Carter",
         "O'Brien",   "D'Angelo",  "Müller",   "Peña",      "Sørensen", "MacLeod",  "van Dyke",
         "Kowalczyk", "Novak",     "Yamamoto", "Okonkwo"});
    const QStringList businessWords_ =
        Words({"Northwind", "Blue Ridge", "Summit",     "Lakeside",  "Pioneer",
               "Cedar",     "Granite",    "Harbor",     "Evergreen", "Silver Creek",
               "Redwood",   "Prairie",    "Maple Leaf", "Keystone",  "Atlas",
               "Beacon",    "Riverbend",  "Oakmont",    "Sterling",  "Heritage"});
    const QStringList industries_ =
        Words({"Plumbing",    "Dental",     "Construction", "Landscaping", "Bakery",
               "Auto Repair", "Consulting", "Realty",       "Veterinary",  "Printing",
               "Logistics",   "Florist",    "Brewing",      "Electric",    "Roofing",
               "Marketing",   "Software",   "Pharmacy",     "Catering",    "Hardware"});
    const QStringList companySuffixes_ =
        Words({"Inc.", "LLC", "Co.", "Corp.", "Ltd.", "& Sons", "Group"});
    const QStringList partnershipSuffixes_ = Words({"LLP", "Partners", "PLLC"});
    const QStringList otherContactKinds_ = Words({"S", "B", "O"});
    // 12/31 stands twice so that it is picked twice as often as each other date, 40% of the time.
    const QStringList fiscalYearEnds_ = Words({"12/31", "12/31", "06/30", "09/30", "03/31"});
    const QStringList entityTypes_ =
        Words({"S-Corp", "C-Corp", "LLC", "Partnership", "Non-Profit", "Sole Proprietor"});
};

} // namespace

// Both checks come before the generator is made, since making it already creates the database. A
// count of 0 is allowed and gives a firm with staff, the template client and internal
// appointments.
void GenerateDemoFirm(const QString& folder, const TDemoFirmOptions& options) {
    if (options.Clients < 0 || options.Clients > MaxDemoFirmClients)
        throw std::invalid_argument(QStringLiteral("The number of clients must be from 0 to %1.")
                                        .arg(MaxDemoFirmClients)
                                        .toStdString());
    if (options.DemoEmpID.isEmpty() || options.DemoEmpID.size() > 5)
        throw std::invalid_argument("The demo employee ID must have one to five characters.");
    TDemoFirmGenerator(folder, options).Generate();
}
