#pragma once
#include "Calendar.h"
#include "CommitteeStore.h"
#include "DataNotices.h"
#include "DatabaseSetup.h"
#include "DbTransaction.h"
#include "Limits.h"
#include "LogFile.h"
#include "Lookups.h"
#include "Money.h"
#include "NameUtil.h"
#include "OptData.h"
#include "Posting.h"
#include "RecordSet.h"
#include "Result.h"
#include "Services.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;

// Brings a record set of the open committee's TRANSACT rows (key TRANSID, with
// its record statement) up to date: only the rows written when that is all that
// changed, every row when more changed, nothing when no transaction did.
void ApplyTransactionChanges(TRecordSet &set, const TDataChanges &changes);

// The data module: the one database connection, the options, the log, the
// folders and the routines every window works through. One instance, `g_dm`,
// lives as long as the main window.
class Tdm : public QObject, public ICommitteeSwitch
{
    Q_OBJECT
public:
    enum class TStartResult { Ok, Fatal };

    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

    // The start-up; Fatal when the program must end (its message has been shown).
    TStartResult DataModuleCreate();
    void DataModuleDestroy();

    // Told when a start has been kept waiting by the database engine for a while
    // (true) and when that wait is over (false), so a window can say so; without
    // it only the log does. Given at start by the program, it outlives the module.
    void SetEngineWaitWindow(IEngineWaitNotice *window) { m_engineWaitWindow = window; }
    // A start whose wait the user ended leaves its attachment to the engine, which
    // may hold it until its time-out: while one is held, the engine's clean-up at
    // exit would wait for it, and the program ends without that clean-up.
    static bool AttachmentLeftWaiting();
    // How long a start waits quietly before it says so (0: at once).
    void SetEngineWaitNotice(int msecs) { m_engineWaitNotice = msecs; }

    // ---- folders and files --------------------------------------------------------
    static QString GetDataFolder();
    static QString ForceDataFolder();
    static QString GetIniFileName();
    void InitTempFolder();
    QString GetTempFolder() const { return m_tempFolder; }
    void SetTempFolder(const QString &value) { m_tempFolder = value; }
    // The database named by the settings: `db` `path` (default the data folder) + "tlvdb.gdb".
    static QString DatabaseFileName(const QString &pathSetting, bool pathKeyExists);
    // The reason a start gives when another one holds the database.
    static QString AlreadyRunningText();
    // What a start says of books whose revision it cannot read (before the reason),
    // after "Error opening database <books>".
    static QString UnreadableRevisionText();
    // Why a start on books on a server ends when the server takes the connection and
    // does not answer.
    static QString ServerSilentText(const QString &server);
    // How long a start on books on a server looks again for another program's
    // attachment before it refuses (seconds): a program that ended a moment ago,
    // even killed, stays listed until the server has undone its work.
    static constexpr int OtherProgramWait = 10;
    // What a start kept waiting by the database engine says: for books on a server
    // (server names it) that it waits for that server, for a file of this machine
    // that another program may have it open.
    static QString EngineWaitText(const QString &server);
    // What a start on books on a server says while it looks again for another
    // program's attachment.
    static QString OtherProgramWaitText();

    // ---- the connection -----------------------------------------------------------
    QSqlDatabase &tlvdb() { return m_db; }
    bool Connected() const { return m_db.isOpen(); }
    // One statement, no result set; throws TDbError with the database's message.
    void ExecSQL(const QString &statement);
    void ExecSQL(const QString &statement, const QVariantList &values);

    // Transactions of the revision upgrade (id 10) and office-code refresh (id 11).
    void UpgradeStartTrans();
    void UpgradeCommitTrans();
    void OfficeCodesStartTrans();
    void OfficeCodesCommitTrans();
    void RollbackIfActive();
    bool InTransaction() const;

    // ---- revisions ------------------------------------------------------------------
    static constexpr int CurrentRevision = 15;
    // Throws TDbError when the revision cannot be read (no GLOBALCONTROL, no row in
    // it, or no right to read it).
    int ReadDatabaseRevision();
    void UpgradeDatabase();   // throws after logging and rolling back
    void UpdateOfficeCodes(); // never throws
    // Creates the indexes of IndexSteps() a database lacks (dropping those they
    // replace), at every start: the revision number stays as it is. Never throws.
    void EnsureIndexes();
    // Computes the engine's index statistics again when the books grew by half and
    // by at least minimumGrowth rows since they were computed. Never throws.
    void KeepIndexStatistics(int minimumGrowth);

    // ---- run-time facts -----------------------------------------------------------
    bool DataChangedSinceStart();
    void WriteLog(const QString &message);
    TLogFile &LogFile1() { return *m_log; }
    TOptData &OptData() { return *m_opt; }

    // ---- ids ------------------------------------------------------------------------
    using TIdKind = ::TIdKind;
    // The open committee's largest id + 1; 1 when it has none.
    int GetNextID(TIdKind kind);
    int GetNextID(const QString &table, const QString &field); // the two pairs above only

    // ---- the window-free parts, and the routines called by the module's name -----------
    TCalendar &Calendar() { return *m_calendar; }
    TPosting &Posting() { return *m_posting; }
    TLimits &Limits() { return *m_limits; }
    TLookups &Lookups() { return *m_lookups; }
    TCommitteeStore &CommitteeStore() { return *m_store; }
    // The two notices below, for windows given the parts rather than the module.
    TDataNotices &Notices() { return *m_notices; }
    const TCalendar &Calendar() const { return *m_calendar; }
    const TLimits &Limits() const { return *m_limits; }
    const TLookups &Lookups() const { return *m_lookups; }

    // calendar (TCalendar)
    void GetPeriodForDate(const QDateTime &date, int &cycle, int &periodId) const
    {
        m_calendar->GetPeriodForDate(date, cycle, periodId);
    }
    bool IsDateInCurrentPeriod(const QDateTime &date) const
    {
        return m_calendar->IsDateInCurrentPeriod(date);
    }
    QDateTime GetCycleBeginDate(int cycle) const { return m_calendar->GetCycleBeginDate(cycle); }
    QDateTime GetCycleEndDate(int cycle) const { return m_calendar->GetCycleEndDate(cycle); }
    QDateTime GetElectionCycleBegin(int cycle) const
    {
        return m_calendar->GetElectionCycleBegin(cycle);
    }
    QDateTime GetElectionCycleEnd(int cycle) const
    {
        return m_calendar->GetElectionCycleEnd(cycle);
    }
    Money SumTransactions(const QString &filerId, int debitAccountId, int creditAccountId,
                          const QDateTime &fromDate, const QDateTime &toDate) const
    {
        return m_calendar->SumTransactions(filerId, debitAccountId, creditAccountId, fromDate,
                                           toDate);
    }
    static bool IsCandidateCommitteeType(int committeeTypeId)
    {
        return ::IsCandidateCommitteeType(committeeTypeId);
    }

    // posting and linking (TPosting)
    TResultOf<int> PostTransaction(int nameId, int debitAccountId, const QDateTime &transDate,
                                   int creditAccountId, Money amount, int masterTransId,
                                   const QString &memo, const QString &refNo)
    {
        return m_posting->PostTransaction(nameId, debitAccountId, transDate, creditAccountId,
                                          amount, masterTransId, memo, refNo);
    }
    TWriteResult ApplyTransaction(TTransactionEdit &dataSet)
    {
        return m_posting->ApplyTransaction(dataSet);
    }
    TResultOf<int> SaveTransaction(TTransactionEdit &dataSet, int debitAccountId,
                                   int creditAccountId)
    {
        return m_posting->SaveTransaction(dataSet, debitAccountId, creditAccountId);
    }
    TWriteResult DeleteTransaction(int transId) { return m_posting->DeleteTransaction(transId); }
    Money GetBillBalance(int billTransId) const { return m_posting->GetBillBalance(billTransId); }
    void SetBillPaid(int transId, bool paid) { m_posting->SetBillPaid(transId, paid); }
    void UpdateBillPaid(int transId) { m_posting->UpdateBillPaid(transId); }
    TResultOf<int> PostBillPayment(int billTransId, int nameId, const QDateTime &transDate,
                                   Money amount, const QString &memo, const QString &refNo)
    {
        return m_posting->PostBillPayment(billTransId, nameId, transDate, amount, memo, refNo);
    }
    TWriteResult DeleteBillPayment(int transId) { return m_posting->DeleteBillPayment(transId); }
    Money GetDebtBalance(int debtTransId) const { return m_posting->GetDebtBalance(debtTransId); }
    void SetDebtPaid(int transId, bool paid) { m_posting->SetDebtPaid(transId, paid); }
    TResultOf<int> PostDebtPayment(int debtTransId, int nameId, const QDateTime &transDate,
                                   Money amount, const QString &memo, const QString &refNo)
    {
        return m_posting->PostDebtPayment(debtTransId, nameId, transDate, amount, memo, refNo);
    }
    TWriteResult DeleteDebtPayment(int transId) { return m_posting->DeleteDebtPayment(transId); }
    TResultOf<int> SaveInKindContribution(TTransactionEdit &dataSet, bool expend)
    {
        return m_posting->SaveInKindContribution(dataSet, expend);
    }
    TWriteResult WriteGeneralTransaction(const TTransactionRow &row)
    {
        return m_posting->WriteGeneralTransaction(row);
    }
    Money GetInKindExpended(int contributionTransId) const
    {
        return m_posting->GetInKindExpended(contributionTransId);
    }
    std::optional<TTransactionRow> ReadTransaction(int transId) const
    {
        return m_posting->ReadTransaction(transId);
    }

    // contribution limits and the violation scan (TLimits)
    int GetOfficeClass() const { return m_limits->GetOfficeClass(); }
    bool IsParticipatingCommittee() const { return m_limits->IsParticipatingCommittee(); }
    Money GetContributionLimit(int cycle, int contributionType, int officeClass,
                               bool participating) const
    {
        return m_limits->GetContributionLimit(cycle, contributionType, officeClass, participating);
    }
    bool HasContributionLimits(int cycle) const { return m_limits->HasContributionLimits(cycle); }
    TResultOf<TLimitFigures> CheckIndividualLimit(int nameId, Money newAmount) const
    {
        return m_limits->CheckIndividualLimit(nameId, newAmount);
    }
    TResultOf<TLimitFigures> CheckPACLimit(int nameId, Money newAmount) const
    {
        return m_limits->CheckPACLimit(nameId, newAmount);
    }
    TResultOf<TLimitFigures> CheckSuperPACLimit(int nameId, Money newAmount) const
    {
        return m_limits->CheckSuperPACLimit(nameId, newAmount);
    }
    TResultOf<TLimitFigures> CheckCommitteeLimit(int nameId, Money newAmount) const
    {
        return m_limits->CheckCommitteeLimit(nameId, newAmount);
    }
    TResultOf<TLimitFigures> CheckContributorLimit(TContributorClass cls, int nameId,
                                                   Money newAmount) const
    {
        return m_limits->CheckContributorLimit(cls, nameId, newAmount);
    }
    bool OverLimitWarningApplies() const { return m_limits->OverLimitWarningApplies(); }
    bool ScanLimitViolations(const TLimitScanOutput &output) const
    {
        return m_limits->ScanLimitViolations(output);
    }

    // names and lookups (TLookups)
    int CountDuplicateNames(const QString &name, int nameTypeId, int nameId) const
    {
        return m_lookups->CountDuplicateNames(name, nameTypeId, nameId);
    }
    int AddName(const QString &name, const QList<int> &nameTypes)
    {
        return m_lookups->AddName(name, nameTypes);
    }
    int OfferAddName(const QString &name, int nameTypeId)
    {
        return m_lookups->OfferAddName(name, nameTypeId);
    }
    void SetNameDialogs(TNameDialogs *dialogs) { m_lookups->SetNameDialogs(dialogs); }
    TNameDialogs *NameDialogs() const { return m_lookups->NameDialogs(); }
    TLookupStatus LookupValue(const QString &table, const QString &keyFields,
                              const QVariant &keyValues, const QString &resultFields,
                              QVariant &result) const
    {
        return m_lookups->LookupValue(table, keyFields, keyValues, resultFields, result);
    }
    QString GetOfficeName(int officeId) const { return m_lookups->GetOfficeName(officeId); }
    int GetOfficeTerm(int officeId) const { return m_lookups->GetOfficeTerm(officeId); }
    static void AddNameExportFields(TRecordSet &set, bool splitName)
    {
        TLookups::AddNameExportFields(set, splitName);
    }
    static QString GetNameTypeCaption(int nameTypeId) { return NameTypeCaption(nameTypeId); }

    // committee rows (TCommitteeStore)
    bool FilerIDExists(const QString &filerId) const { return m_store->FilerIDExists(filerId); }
    static void cdsOrgNewRecord(QVariantMap &row) { TCommitteeStore::cdsOrgNewRecord(row); }
    static void cdsOrgBeforePost(QVariantMap &row) { TCommitteeStore::cdsOrgBeforePost(row); }
    TResult SaveOrgRow(const QVariantMap &fields, bool inserting)
    {
        return m_store->SaveOrgRow(fields, inserting);
    }

    // exports and the $5 import (the exchange service; nothing without one)
    void ExportNames();
    void ExportContributors();
    void Export5Contributions();
    void Import5Contributions(const QString &fileName);

    // services of the module
    // Asks the open list and register windows to show a change: emits
    // openWindowsRefreshRequested at once, and openWindowsChanged once on the next
    // turn of the event loop with everything asked for (and noted) until then, so
    // that a user's action or a batch of posts brings each window up to date once.
    void RefreshOpenWindows(const TDataChanges &changes = TDataChanges::Everything());
    // Notes a TRANSACT row written or deleted, for the next openWindowsChanged.
    void NoteTransactionWritten(int transId);
    // Delivers a pending openWindowsChanged now instead of on the next turn.
    void FlushOpenWindowsRefresh();
    // The open committee's filer id (LastOrg, trimmed); empty when none is open.
    QString GetCurrentFilerID() const;
    // Sounds of a saved edit and of a confirmation (only with the option Sounds).
    void PlaySaveSound();
    void PlayConfirmSound();

    // ---- backup, restore and the limit check-up ------------------------------------------
    // Their bodies (the file, the windows) are the backup and check-up services.
    // Without them the backup is Refused and the others do nothing.
    // The interactive backup: Done (written), Failed (reported) or Refused (cancelled).
    TResult BackupData();
    // The interactive restore (after the caller's question).
    void RestoreData();
    // The limit check-up window; autoClose: it closes by itself unless it finds a
    // violation.
    void ShowCheckup(bool autoClose);
    // How the committee is closed and opened (the main window's, which the restore
    // uses); without it only LastOrg and cdsOrg's row change. Given at start by the
    // program; nullptr takes it back.
    void SetCommitteeWindow(ICommitteeSwitch *window) { m_committeeWindow = window; }
    void CloseCommittee() override;
    bool OpenCommittee(const QString &filerId) override;
    // What the backup and the restore are given.
    TBackupParts BackupParts() { return {*m_store, *this}; }

    // All committees (select * from ORGS, key FILERID); its current record is the
    // open committee. Opened by the main window.
    TRecordSet *cdsOrg() const { return m_cdsOrg; }
    // Committee types ordered by description.
    TRecordSet *cdsComType() const { return m_cdsComType; }

    // The revision of the open database.
    int DatabaseRevision() const { return m_databaseRevision; }
    // The path the connection opened.
    const QString &DatabaseFile() const { return m_databaseFile; }
    // Stamps newer than this mean the data changed while the program ran.
    const QDateTime &SessionStart() const { return m_sessionStart; }
    void SetSessionStart(const QDateTime &value) { m_sessionStart = value; }
    bool DebugMode() const { return m_debugMode; }
    void SetDebugMode(bool value) { m_debugMode = value; }
    // The program closes to let the updater run: no exit questions.
    bool ClosingForUpdate() const { return m_closingForUpdate; }
    void SetClosingForUpdate(bool value) { m_closingForUpdate = value; }

signals:
    // Every routine that writes a transaction or a name ends with this, at once.
    void openWindowsRefreshRequested();
    // What changed since the open windows were last told, once per turn of the
    // event loop: open list and register windows subscribe and update what is theirs.
    void openWindowsChanged(const TDataChanges &changes);

private:
    // Attaches to the database once on a thread of its own and lets the events run
    // meanwhile, so a start the engine keeps waiting (another process holding its
    // lock, a server slow to answer) can say so; the attachment is closed again
    // before the real open. A server that does not answer ends the wait after its
    // time-out; a local file is asked of the embedded engine alone. A wait the user
    // ends (its window closed) returns at once, the attachment left to the engine.
    TDatabaseSetup::TAttachProbe WaitForEngine(const QString &user, const QString &password);
    // Books on a server: marks this attachment as the program's and returns what the
    // engine lists of another program's attachment to the same books (empty when
    // none), for the log; an attachment that goes within OtherProgramWait is none.
    QString OtherProgramOnServerBooks();
    // Runs the events, user input included (the wait window's close), until the
    // loop quits or the user ends the wait.
    void RunWaitLoop(QEventLoop &loop);
    // The wait window's endWait: the user ended the wait, the start ends.
    void EndWait();
    // Adds the calculated and lookup fields of cdsOrg (called once by the constructor).
    void InitOrgFields();

    TRecordSet *m_cdsOrg = nullptr;
    TRecordSet *m_cdsComType = nullptr;
    int m_databaseRevision = 0;
    QString m_tempFolder;
    QDateTime m_sessionStart;
    bool m_debugMode = false;
    bool m_closingForUpdate = false;
    QString m_databaseFile;

    QSqlDatabase m_db;
    QString m_connectionName;
    IEngineWaitNotice *m_engineWaitWindow = nullptr;
    int m_engineWaitNotice = 3000;
    bool m_waitEnded = false;         // the user ended this start's wait
    QEventLoop *m_waitLoop = nullptr; // the wait that runs
    std::unique_ptr<TOptData> m_opt;
    std::unique_ptr<TLogFile> m_log;
    std::unique_ptr<TDbTransaction> m_upgradeTrans;
    std::unique_ptr<QSqlQuery> m_execQuery;
    std::unique_ptr<TLookups> m_lookups;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<TLimits> m_limits;
    std::unique_ptr<TPosting> m_posting;
    std::unique_ptr<TCommitteeStore> m_store;
    TDataNotices *m_notices = nullptr;
    ICommitteeSwitch *m_committeeWindow = nullptr;
    TDataChanges m_pendingChanges;
    bool m_refreshQueued = false;
};

// The one data module of the program, set by the program's start (null before it
// exists and after it is freed). Windows are given the module instead of reading this.
extern Tdm *g_dm;
