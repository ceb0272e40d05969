#pragma once
#include "BackupStore.h"
#include "Result.h"
#include "Services.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;
class TStatusForm;

// A backup file that does not have the layout of one (a section missing, out of
// order or repeated, a line cut or far too long).
class InvalidBackup : public std::runtime_error
{
public:
    InvalidBackup() : std::runtime_error("invalid backup file") {}
};

// A restore stopped by a value or a column of the file; the text is what the user
// is shown.
class TBackupReadError : public std::runtime_error
{
public:
    explicit TBackupReadError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {}
    const QString &Text() const { return m_text; }

private:
    QString m_text;
};

// The backup file: every committee with its names and transactions in one
// tab-delimited text file (Windows-1252, CR LF), and the restore from it.
//
//   line 1   !HDR PROD VER NAME DATE
//   line 2   HDR TALLIVO <version number> DATA BACKUP <yyyymmddhh:nn:ss>
//   then     !ORGS <columns>, ORGS rows, !NAMELIST <columns>, NAMELIST rows,
//            !TRANSACT <columns>, TRANSACT rows
//
// Both directions stream a line at a time. The backup reads the books in one
// transaction and replaces the file only once it is whole; the restore empties and
// reloads the books in one transaction that a failure rolls back.
class TBackupUnit
{
public:
    explicit TBackupUnit(const TBackupParts &parts);

    // The interactive backup: file choice, overwrite question, write, messages.
    // Done when written, Failed (shown) or Refused (cancelled).
    TResult BackupData();
    // The interactive restore (the caller has asked whether to go on).
    void RestoreData();

    // Writes the whole file; throws std::exception with the reason. The file at
    // that name is replaced only when everything was written.
    void WriteBackupFile(const QString &fileName);
    // Reads a backup file into the books (status window, header check, reload,
    // committee closed and reopened) and tells the user what went wrong. Refused
    // when the file was refused before anything changed, Failed when the reload
    // was rolled back, Done when the books are those of the file.
    TResult ReadBackupFile(const QString &fileName);

    // ---- the format ---------------------------------------------------------------------
    // The text of one value as the file holds it (TAB, CR and LF become blanks).
    static QByteArray EncodeValue(const QVariant &value, TBackupColumn::TKind kind);
    // The column name of a name older files use; other names as they stand.
    static QString MapOldBackupFieldName(const QString &name);
    // A date, optionally with a time of day ("03/15/2012 2:05:33 PM", "03/15/2012
    // 14:05"); nullopt when the text is not one.
    static std::optional<QDateTime> ParseTimestamp(const QString &text);

    // Called at points of the reload (stage "DeleteAll" after emptying, "row" after
    // each stored row with its number, "commit" just before the commit): tests stop
    // a restore there.
    static std::function<void(const char *stage, int row)> RestoreStageHook;

private:
    void WriteBackupTable(QIODevice &file, const QString &table, TStatusForm &status,
                          TBackupStore::TSnapshot &snapshot);

    TBackupParts m_parts;
};

// The backup and the restore of the data module, as the program installs them.
class TBackupService : public IBackups
{
public:
    TResult BackupData(const TBackupParts &parts) override
    {
        return TBackupUnit(parts).BackupData();
    }
    void RestoreData(const TBackupParts &parts) override { TBackupUnit(parts).RestoreData(); }
};
