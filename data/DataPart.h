#pragma once
#include "DbTransaction.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class TOptData;
class TRecordSet;

// The kinds of number the program hands out per committee.
enum class TIdKind { TransId, NameId };

// The open committee's largest id of the kind + 1; 1 when it has none.
int NextCommitteeID(const QSqlDatabase &db, TIdKind kind, const QString &filerId);

// What writes changed, for the open windows to bring themselves up to date.
struct TDataChanges
{
    bool names = false;           // NAMELIST rows
    bool allTransactions = false; // TRANSACT rows beyond those listed
    bool other = false;           // committees and anything else
    QSet<int> transIds;           // TRANSACT rows written or deleted

    // Anything may have changed.
    static TDataChanges Everything() { return {true, true, true, {}}; }
    // Only the rows the posting routines noted.
    static TDataChanges NotedOnly() { return {}; }
    bool IsEmpty() const { return !names && !allTransactions && !other && transIds.isEmpty(); }
    void Merge(const TDataChanges &more);
};

// What the window-free parts of the data module (calendar, posting, limits,
// lookups, committee store) are given: the connection, the options (the open
// committee, the current period), the committee data set that stands on the open
// committee, and the module's log and "data changed" notice. The data module owns
// all of them and outlives its parts.
struct TDataContext
{
    QSqlDatabase *db = nullptr;
    TOptData *opt = nullptr;
    TRecordSet *const *org = nullptr; // the data module's cdsOrg
    std::function<void(const QString &)> log;
    // Stored data changed: the open windows are told (once per turn of the event loop).
    std::function<void(const TDataChanges &)> changed;
    // A TRANSACT row was written or deleted, for the next notice to the open windows.
    std::function<void(int transId)> noteTransaction;
    QDateTime *sessionStart = nullptr; // what the exit check compares stamps with
};

// The base of those parts: the context under the names the routines use.
class TDataPart
{
public:
    explicit TDataPart(const TDataContext &context)
        : m_db(*context.db), m_opt(context.opt), m_context(context)
    {}

    QSqlDatabase &tlvdb() const { return m_db; }
    TOptData &OptData() const { return *m_opt; }
    void WriteLog(const QString &message) const
    {
        if (m_context.log)
            m_context.log(message);
    }
    void RefreshOpenWindows(const TDataChanges &changes = TDataChanges::Everything()) const
    {
        if (m_context.changed)
            m_context.changed(changes);
    }
    void NoteTransactionWritten(int transId) const
    {
        if (m_context.noteTransaction)
            m_context.noteTransaction(transId);
    }
    // The open committee's next number of the kind.
    int GetNextID(TIdKind kind) const;
    // Sounds of a saved edit and of a confirmation (only with the option Sounds).
    void PlaySaveSound() const;
    void PlayConfirmSound() const;
    // Makes the exit check see a change whatever the stamps say.
    void MarkDataChanged() const;
    // All committees, standing on the open one (null until the main window opens it).
    TRecordSet *cdsOrg() const { return org(); }

protected:
    TRecordSet *org() const { return *m_context.org; }

    QSqlDatabase &m_db;
    TOptData *m_opt;

private:
    TDataContext m_context;
};
