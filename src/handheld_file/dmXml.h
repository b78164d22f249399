#pragma once

#include "AppTypes.h"

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

#include <functional>
#include <optional>

class TAdsTable;
class TCheckTree;
class TCheckTreeNode;
class TCorvaModule;
class TXmlTextWriter;

// A handheld data file that LoadSelection could not read: its path, why, and the name beside it
// under which the next save keeps it whole.
struct TUnreadableFile {
    QString File;
    QString Reason;
    QString KeptAs;
};

// The user's handheld selection in "palm.dat": one section per database folder, with the
// validation clients and their checked projects and tasks, the contact clients and their
// checked entries, and the contact options.
class TXmlModule {
public:
    // The selection of `userEmpID` in the handheld data file of `localDataPath`, protected with
    // `passphrase`.
    TXmlModule(QString localDataPath, QString userEmpID, QByteArray passphrase);
    ~TXmlModule();
    TXmlModule(const TXmlModule&) = delete;
    TXmlModule& operator=(const TXmlModule&) = delete;

    // Adds the saved clients of this user and database folder to both trees, with the names,
    // projects, tasks and contacts that the data module reads, restores their checks and fills
    // the options; does nothing when nothing is saved. A file that cannot be read is left
    // alone, and what the user is to be told of it is returned. validationLoaded, when given,
    // runs once the validation tree holds every saved client, before the contacts are read.
    std::optional<TUnreadableFile>
    LoadSelection(TCorvaModule& module, const QString& databaseFolder, TCheckTree& validation,
                  TCheckTree& contacts, TContactOptions& options,
                  const std::function<void()>& validationLoaded = {});
    // Rebuilds the section of the database folder from the trees and options and writes the
    // file; other sections stay as they were.
    void SaveSelection(const QString& databaseFolder, const TCheckTree& validation,
                       const TCheckTree& contacts, const TContactOptions& options);

    // The handheld data file of the workstation's local data path.
    static QString PalmFile(const QString& localDataPath);
    // The section key of a database folder.
    static QString SectionPath(const QString& databaseFolder);

private:
    struct TParsedFile;

    // Sets documentText_ to the document as it goes to the container: its top-level nodes one
    // after another, separated by CR LF, formatted, in the system's 8-bit code page. The section
    // is written straight from the trees.
    void BuildDocument(const QString& databaseFolder, const TCheckTree& validation,
                       const TCheckTree& contacts, const TContactOptions& options);
    void NewDocument();
    // Reads and parses the file. Returns why it cannot be used when it is not a valid
    // container, its content does not parse, or its root is not a "palmdata" element alone;
    // nothing when it was read. Changes nothing of the module, so that it may run aside.
    std::optional<QString> ReadDocument(const QString& path, TParsedFile& parsed) const;
    // The module's document is now built on the file that was parsed.
    void RememberDocument(const TParsedFile& parsed);
    // Sets XmlDom to what a save of the section at `sectionPath` builds on: all of the parsed
    // document but the content of that section, which the save rebuilds from the trees.
    void KeepForSave(const pugi::xml_document& parsed, const QString& sectionPath);
    void WriteSettings(TXmlTextWriter& writer, unsigned depth, const TContactOptions& options);
    void WriteClients(TXmlTextWriter& writer, unsigned depth, const TCheckTree& validation);
    void WriteContacts(TXmlTextWriter& writer, unsigned depth, const TCheckTree& contacts);
    void RestoreProjectChecks(pugi::xml_node client, TCheckTreeNode* node);
    void RestoreContactChecks(pugi::xml_node contact, TCheckTreeNode* node);
    static QString ClientName(TAdsTable& clients, const QString& clientId,
                              const QString& engagement);
    void ForEachSavedClient(
        pugi::xml_node list, const char* element,
        const std::function<void(pugi::xml_node, const QString&, const QString&)>& load);
    bool HoldsFile(const QString& file, const QString& sectionPath) const;
    void RememberFile(qsizetype textSize, const QByteArray& textDigest);
    void ForgetFile();

    const QString localDataPath_;
    const QString userEmpID_;
    const QByteArray passphrase_;

    // The file's document without the content of builtSection_.
    pugi::xml_document XmlDom;
    // The size and digest prefix of the file text that XmlDom was read from or written as; a
    // size of -1 when it may differ.
    qsizetype fileSize_ = -1;
    QByteArray fileDigest_;
    // The text of the last save, kept so that the next one reuses its memory: a save that made
    // its text anew would fault in every page of it again.
    QByteArray documentText_;
    // The size of the document text last read or written, which the next save's mostly is.
    qsizetype textSize_ = 0;
    // The section that XmlDom holds empty, since a save writes its content from the trees
    // straight into the file; only a save of the same section can build on XmlDom then.
    QString builtSection_;

    // Values that lookups compare go to XPath as variables, never into the query text.
    pugi::xpath_variable_set variables_;
    pugi::xpath_query sectionByPath_;
    pugi::xpath_query sectionByUserAndPath_;
};

// The XML module of the running call, or null between calls.
extern TXmlModule* XmlModule;
