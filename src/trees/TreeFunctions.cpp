/*
 * Fills two check trees from the firm's data and sets or counts their check marks. A validation
 * client brings in its projects and each project its tasks; every level queries with keys read
 * from the nodes above, so a node must have its keys before its children are added. A contact
 * client is put at its place in key order and then given its contacts. The bulk functions feed
 * AddContactClient from the client table, the validation tree or a query by ranges, each inside
 * one read transaction. The queries belong to the module and are shared, so a level must not reuse
 * one that a caller is still stepping through.
 */
#include "TreeFunctions.h"

#include "AppTypes.h"
#include "KeyOrder.h"
#include "dmLedgrove.h"

#include <QScopeGuard>
#include <QStringList>

#include <utility>

namespace {

// The contacts tree's fixed nodes come before its clients.
constexpr int FixedContactNodes = 3;

// ExtractClientName takes the name back out by counting the three blanks put in here, so the two
// must change together. That works as long as clientID and engagement hold no blanks themselves.
QString ClientText(const QString& clientID, const QString& engagement, const QString& name) {
    return clientID + QLatin1String(" - ") + engagement + QLatin1Char(' ') + name;
}

// A quote inside the value is doubled, so that it does not end the literal: O'Neil becomes
// 'O''Neil'.
QString SqlLiteral(QString value) {
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The Key2 of a contact-level node: the three types' keys are shared by every node, not made for
// each.
QString ContactTypeKey(std::uint8_t contactType) {
    static const QString keys[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    // A value of 3 or more still gets its decimal text, the same form SetContactsOfTypeChecked
    // builds to compare with.
    return contactType < std::size(keys) ? keys[contactType] : QString::number(contactType);
}

TCheckTreeNode* AddCheckedTopNode(TCheckTree& tree, const QString& text) {
    TCheckTreeNode* node = tree.AddTopNode(text);
    node->SetShowCheckbox(true);
    node->SetChecked(true);
    return node;
}

} // namespace

// ---- Validation tree

TCheckTreeNode* AddValidationClient(TCorvaModule& module, TCheckTree& tree, QString clientName,
                                    QString clientID, QString engagement, bool checked) {
    // The root must be there before the search below, which looks among its children, and before
    // AddChild needs it as parent. It is made only in an empty tree; later clients reuse it.
    TCheckTreeNode* root = tree.Count() == 0
                               ? AddCheckedTopNode(tree, QStringLiteral("All Selected Clients"))
                               : tree.FirstNode();
    if (TCheckTreeNode* present = FindClientNode(tree, clientID, engagement, 1))
        return present;
    TCheckTreeNode* client = tree.AddChild(root, ClientText(clientID, engagement, clientName));
    // AddClientProjects reads both keys back from the node as its query parameters, so they are
    // set first. Unlike projects and tasks, the client is given no check box here; checked goes to
    // its descendants only.
    client->SetKeys(clientID, engagement);
    AddClientProjects(module, tree, client, checked);
    client->SetExpanded(true);
    return client;
}

TCheckTreeNode* FindClientNode(TCheckTree& tree, QString clientID, QString engagement,
                               int clientLevel) {
    TCheckTreeNode* parent = nullptr;
    if (clientLevel == 1) {
        parent = tree.FirstNode();
        // A null parent means the top level to FindChildByKeys, so without this return an empty
        // validation tree would be searched at the wrong level.
        if (!parent)
            return nullptr;
    }
    return tree.FindChildByKeys(parent, clientID, engagement);
}

void AddClientProjects(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* clientNode,
                       bool checked) {
    if (!module.ProjectsEnabled || !clientNode->InTree())
        return;
    // This query stays open while AddProjectNode fills each project from qryTasks, so the two
    // levels need separate query objects.
    TAdsQuery& query = module.qryProjects;
    query.Reopen({{QStringLiteral("ClientID"), clientNode->Key1()},
                  {QStringLiteral("Engagement"), clientNode->Key2()}});
    // A handler of the new nodes' events may take the client out of the tree.
    for (; !query.Eof() && clientNode->InTree(); query.Next())
        AddProjectNode(module, tree, clientNode,
                       query.FieldByName(QStringLiteral("Project")).AsString(),
                       query.FieldByName(QStringLiteral("Name")).AsString(), checked);
    query.Close();
}

TCheckTreeNode* AddProjectNode(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* clientNode,
                               QString projectID, QString projectName, bool checked) {
    TCheckTreeNode* project =
        tree.AddChild(clientNode, projectID + QLatin1String(" - ") + projectName);
    // AddProjectTasks passes this key to its query, so it has to be set before that call.
    project->SetKey1(projectID);
    project->SetShowCheckbox(true);
    project->SetChecked(checked);
    AddProjectTasks(module, tree, project, checked);
    project->SetExpanded(false);
    return project;
}

void AddProjectTasks(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* projectNode,
                     bool checked) {
    // Two of the three query parameters come from the client above, so a project without a parent
    // gets no tasks.
    const TCheckTreeNode* client = projectNode->Parent();
    if (!module.TasksEnabled || !client || !projectNode->InTree())
        return;
    TAdsQuery& query = module.qryTasks;
    query.Reopen({{QStringLiteral("ClientID"), client->Key1()},
                  {QStringLiteral("Engagement"), client->Key2()},
                  {QStringLiteral("Project"), projectNode->Key1()}});
    // A handler of the new nodes' events may take the project or its client out of the tree.
    for (; !query.Eof() && projectNode->InTree(); query.Next())
        AddTaskNode(tree, projectNode, query.FieldByName(QStringLiteral("TaskID")).AsString(),
                    query.FieldByName(QStringLiteral("Name")).AsString(), checked);
    query.Close();
}

TCheckTreeNode* AddTaskNode(TCheckTree& tree, TCheckTreeNode* projectNode, QString taskID,
                            QString taskName, bool checked) {
    TCheckTreeNode* task = tree.AddChild(projectNode, taskID + QLatin1String(" - ") + taskName);
    task->SetKey1(taskID);
    task->SetShowCheckbox(true);
    task->SetChecked(checked);
    return task;
}

// Only sets marks and clears none. With key P1 and subKey T2, project P1 and its task T2 become
// checked, while the other tasks of P1 keep the state they had.
void CheckChildrenByKey(TCheckTreeNode* node, QString key, QString subKey) {
    // An empty key means nothing to check; without this test it would match children that have no
    // Key1.
    if (key.isEmpty() || !node->HasChildren())
        return;
    for (TCheckTreeNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        // The loop goes on after a match, so children that share a key are all checked.
        if (child->Key1() != key)
            continue;
        child->SetChecked(true);
        // An empty subKey stops at the child instead of matching grandchildren without a key.
        if (subKey.isEmpty())
            continue;
        for (TCheckTreeNode* grandchild = child->FirstChild(); grandchild;
             grandchild = grandchild->NextSibling()) {
            if (grandchild->Key1() == subKey)
                grandchild->SetChecked(true);
        }
    }
}

void UpdateValidationRoot(TCheckTree& tree) {
    TCheckTreeNode* root = tree.FirstNode();
    if (!root)
        return;
    bool anyClientHasChildren = false;
    // One client with children settles the answer, so the walk ends there. Only direct children of
    // the root are looked at.
    for (const TCheckTreeNode* client = root->FirstChild(); client && !anyClientHasChildren;
         client = client->NextSibling())
        anyClientHasChildren = client->HasChildren();
    root->SetShowCheckbox(anyClientHasChildren);
}

void SetAllClientsChecked(TCheckTree& tree, bool value) {
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
        // Nodes without a box are passed over, so their Checked state stays as it is, and a root
        // whose box UpdateValidationRoot has hidden is not changed either.
        if (node->ShowCheckbox())
            node->SetChecked(value);
    }
}

void CountValidationClients(TCheckTree& tree, TCheckCounts& counts) {
    // Reset before the root is looked for, so an empty tree reports 0 of 0 and not the caller's
    // old numbers.
    counts = TCheckCounts();
    const TCheckTreeNode* root = tree.FirstNode();
    if (!root)
        return;
    // Starting below the root keeps its own box out of the count. A client with one checked
    // project that has two tasks, one of them checked, gives Total 3 and Checked 2.
    for (const TCheckTreeNode* node = root->FirstChild(); node; node = node->NextNode()) {
        if (!node->ShowCheckbox())
            continue;
        ++counts.Total;
        if (node->Checked())
            ++counts.Checked;
    }
}

// Each round cuts through the first blank left: "C1 - E1 Smith Ltd" becomes "- E1 Smith Ltd", "E1
// Smith Ltd" and then "Smith Ltd". Later blanks belong to the name and stay. A text with fewer
// than three blanks is cut as far as they go, so "C1" comes back whole.
QString ExtractClientName(QString text) {
    for (int blank = 0; blank < 3; ++blank) {
        const qsizetype position = text.indexOf(QLatin1Char(' '));
        if (position >= 0)
            text.remove(0, position + 1);
    }
    return text;
}

// ---- Contacts tree

TCheckTreeNode* AddContactClient(TCorvaModule& module, TCheckTree& tree, QString clientName,
                                 QString clientID, QString engagement, bool checked) {
    // The fixed nodes must come first and number FixedContactNodes, because the insert point and
    // the counts skip that many top-level nodes.
    if (tree.Count() == 0) {
        for (const QString& caption : FixedContactCaptions)
            AddCheckedTopNode(tree, caption);
    }
    if (TCheckTreeNode* present = FindClientNode(tree, clientID, engagement, 0))
        return present;
    // No insert point means that the client is appended.
    TCheckTreeNode* client = tree.InsertBefore(FindContactInsertPoint(tree, clientID, engagement),
                                               ClientText(clientID, engagement, clientName));
    // Set before AddClientContacts queries with these keys, and before the next client's place is
    // looked for among them.
    client->SetKeys(clientID, engagement);
    AddClientContacts(module, tree, client, checked);
    client->SetExpanded(true);
    return client;
}

TCheckTreeNode* FindContactInsertPoint(TCheckTree& tree, QString clientID, QString engagement) {
    // With no more than the fixed nodes there is no client to go before.
    if (tree.Count() <= FixedContactNodes)
        return nullptr;
    // The search starts past the fixed nodes, which have no keys, and relies on the clients
    // already being in key order. Between C1 and C3, a new C2 gets C3 as its insert point.
    return tree.FindChildAfterKeys(nullptr, FixedContactNodes, clientID, engagement);
}

void AddClientContacts(TCorvaModule& module, TCheckTree& tree, TCheckTreeNode* clientNode,
                       bool checked) {
    TAdsQuery& query = module.qryContacts;
    query.Reopen({{QStringLiteral("ClientID"), clientNode->Key1()},
                  {QStringLiteral("Engagement"), clientNode->Key2()}});
    // Added whatever the query returns, so a client without contact rows still has this entry. Its
    // reference is "0", and so is its type key.
    AddContactNode(tree, clientNode, QStringLiteral("General"), QStringLiteral("0"),
                   static_cast<std::uint8_t>(TContactType::General), checked);
    for (; !query.Eof(); query.Next()) {
        // Just the exact value "P" makes a primary contact; an empty or different value makes an
        // other one. "P", Ann and Lee give the text "Primary - Ann Lee" and the type key "1".
        const bool primary =
            query.FieldByName(QStringLiteral("PrimaryContact")).AsString() == QLatin1String("P");
        // Made at its length at once, never grown afterwards.
        const QString text = (primary ? QLatin1String("Primary - ") : QLatin1String()) +
                             query.FieldByName(QStringLiteral("FirstName")).AsString() +
                             QLatin1Char(' ') +
                             query.FieldByName(QStringLiteral("LastName")).AsString();
        const TContactType type = primary ? TContactType::Primary : TContactType::Other;
        AddContactNode(tree, clientNode, text,
                       query.FieldByName(QStringLiteral("ReferenceNumber")).AsString(),
                       static_cast<std::uint8_t>(type), checked);
    }
    query.Close();
}

TCheckTreeNode* AddContactNode(TCheckTree& tree, TCheckTreeNode* clientNode, QString text,
                               QString reference, std::uint8_t contactType, bool checked) {
    TCheckTreeNode* node = tree.AddChild(clientNode, text);
    node->SetKey1(reference);
    // Key2 is what SetContactsOfTypeChecked and CountContactsByType go by; the node's text plays
    // no part there.
    node->SetKey2(ContactTypeKey(contactType));
    node->SetShowCheckbox(true);
    node->SetChecked(checked);
    return node;
}

void AddAllContactClients(TCorvaModule& module, TCheckTree& tree) {
    // Declared before restoreIndex and therefore destroyed after it: the table is closed and has
    // its index back before the transaction ends.
    const TReadTransaction transaction(module.AdsConn);
    TAdsTable& table = module.tblClients;
    // Read in key order, whatever order a lookup left the table in: each client then goes last
    // in the tree, and each one's contacts lie beside the last one's in the firm's index, where
    // name order sends every statement to another part of the file.
    const QString indexLeft = table.IndexName();
    table.SetIndexName(QStringLiteral("PRIMARY"));
    // Closed, the table takes its index back without reading.
    const auto restoreIndex = qScopeGuard([&] {
        // Runs on every way out, including an engine error in the loop, so later lookups find the
        // table under the index they left.
        table.Close();
        table.SetIndexName(indexLeft);
    });
    table.Open();
    for (table.First(); !table.Eof(); table.Next())
        AddContactClient(module, tree, table.FieldByName(QStringLiteral("Name")).AsString(),
                         table.FieldByName(QStringLiteral("ClientID")).AsString(),
                         table.FieldByName(QStringLiteral("Engagement")).AsString(), true);
}

void CopyValidationClientsToContacts(TCorvaModule& module, TCheckTree& validationTree,
                                     TCheckTree& contactsTree) {
    const TCheckTreeNode* root = validationTree.FirstNode();
    if (!root)
        return;
    const TReadTransaction transaction(module.AdsConn);
    // The name is cut out of the node's text, while the keys are taken as stored. Contacts start
    // checked whatever is checked in the validation tree, and a client already in the contacts
    // tree is left as it is.
    for (const TCheckTreeNode* client = root->FirstChild(); client; client = client->NextSibling())
        AddContactClient(module, contactsTree, ExtractClientName(client->Text()), client->Key1(),
                         client->Key2(), true);
}

void AddContactClientsByRanges(TCorvaModule& module, TCheckTree& tree, TContactRanges ranges) {
    // These names refer to the by-value parameter, so exchanging bounds does not reach the
    // caller's ranges.
    auto& [partnerStart, partnerStop, managerStart, managerStop, officeStart, officeStop,
           groupStart, groupStop] = ranges;
    // Ordering comes before the conditions are built, since a reversed pair would match no row. A
    // pair with one empty bound may be exchanged too, but stays incomplete and adds no condition.
    OrderRange(partnerStart, partnerStop);
    OrderRange(managerStart, managerStop);
    OrderRange(officeStart, officeStop);
    OrderRange(groupStart, groupStop);
    QString condition;
    AppendRangeCondition(QStringLiteral("Partner"), partnerStart, partnerStop, condition);
    AppendRangeCondition(QStringLiteral("Manager"), managerStart, managerStop, condition);
    AppendRangeCondition(QStringLiteral("OfficeID"), officeStart, officeStop, condition);
    AppendRangeCondition(QStringLiteral("GroupID"), groupStart, groupStop, condition);

    QString statement = QStringLiteral(
        "SELECT ClientID, Engagement, Name1, Name2 FROM   Client WHERE  :whereClause ");
    const QLatin1String placeholder(":whereClause");
    // The condition is SQL text with column names, which a bound parameter cannot carry, so it is
    // put into the statement itself. Replacing at the found position touches that one place, even
    // if a bound happens to contain the placeholder's text. Partner A to F alone gives WHERE
    // Partner >= 'A' AND Partner <= 'F'.
    statement.replace(statement.indexOf(placeholder), placeholder.size(), condition);

    const TReadTransaction transaction(module.AdsConn);
    TAdsQuery& query = module.qryGeneral;
    query.ClearSQL();
    query.SetSQL({statement});
    query.Open();
    // The statement asks for no order; AddContactClient finds each client's place. It also returns
    // the present node for a client already in the tree.
    for (; !query.Eof(); query.Next())
        AddContactClient(module, tree,
                         JoinClientName(query.FieldByName(QStringLiteral("Name1")).AsString(),
                                        query.FieldByName(QStringLiteral("Name2")).AsString()),
                         query.FieldByName(QStringLiteral("ClientID")).AsString(),
                         query.FieldByName(QStringLiteral("Engagement")).AsString(), true);
    query.Close();
}

// Bounds are compared as text, not as numbers: "9" sorts after "10", so the pair 9 and 10 becomes
// 10 and 9.
void OrderRange(QString& start, QString& stop) {
    if (CompareCodePoints(start, stop) > 0)
        std::swap(start, stop);
}

void AppendRangeCondition(const QString& column, const QString& start, const QString& stop,
                          QString& condition) {
    // A single bound is ignored; it does not make a range open at one end.
    if (start.isEmpty() || stop.isEmpty())
        return;
    if (!condition.isEmpty())
        condition += QLatin1String(" AND ");
    // Only the bounds become literals. The column goes in as it stands, so it must be a valid
    // column name.
    condition += column + QLatin1String(" >= ") + SqlLiteral(start) + QLatin1String(" AND ") +
                 column + QLatin1String(" <= ") + SqlLiteral(stop);
}

void SetContactsOfTypeChecked(TCheckTree& tree, bool value, std::uint8_t contactType) {
    const QString type = QString::number(contactType);
    for (TCheckTreeNode* node = tree.FirstNode(); node; node = node->NextNode()) {
        // The level test is needed because a client's Key2 is its engagement: a client with
        // engagement "1" would otherwise be taken for a primary contact.
        if (node->Level() == 1 && node->Key2() == type)
            node->SetChecked(value);
    }
}

void CountContactsByType(TCheckTree& tree, TCheckCounts& general, TCheckCounts& primary,
                         TCheckCounts& other) {
    // Cleared first, so a tree without clients reports zeros for all three.
    general = primary = other = TCheckCounts();
    const TCheckTreeNode* firstClient = tree.FirstNode();
    // The fixed nodes are siblings at the top level, so three steps reach the first client, or
    // null when there is none.
    for (int skipped = 0; skipped < FixedContactNodes && firstClient; ++skipped)
        firstClient = firstClient->NextSibling();
    for (const TCheckTreeNode* node = firstClient; node; node = node->NextNode()) {
        if (node->Level() != 1)
            continue;
        // A Key2 that names no contact type leaves the node out of all three counts.
        const std::optional<TContactType> type = ContactTypeOfKey(node->Key2());
        if (!type)
            continue;
        TCheckCounts* const counts = *type == TContactType::General   ? &general
                                     : *type == TContactType::Primary ? &primary
                                                                      : &other;
        ++counts->Total;
        if (node->Checked())
            ++counts->Checked;
    }
}
