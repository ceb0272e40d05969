#pragma once
#include "Limits.h"
#include "LogFile.h"
#include "Lookups.h"
#include "Money.h"
#include "NameUtil.h"
#include "OptData.h"
#include "Posting.h"
#include "RecordSet.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>

// What a routine that writes reports back: done, failed (the user has been told),
// or refused (nothing written, no message). A caller never reads Failed as done.
enum class TWriteResult { Done, Failed, Refused };

// The data module: the one database connection, the options, the log, the
// folders and the routines every window works through. One instance, `g_dm`,
// lives as long as the main window.
class Tdm : public QObject
{
    Q_OBJECT
public:
    enum class TStartResult { Ok, Fatal };

    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

    // The start-up; Fatal when the program must end (its message has been shown).
    TStartResult DataModuleCreate();
    void DataModuleDestroy();

    // ---- folders and files --------------------------------------------------------
    static QString GetDataFolder();
    static QString ForceDataFolder();
    static QString GetIniFileName();
    void InitTempFolder();
    QString GetTempFolder() const { return TempFolder; }
    void SetTempFolder(const QString &value) { TempFolder = value; }
    // The database named by the settings: `db` `path` (default the data folder) + "tlvdb.gdb".
    static QString DatabaseFileName(const QString &pathSetting, bool pathKeyExists);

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
    bool InTransaction() const { return m_inTransaction; }

    // ---- revisions ------------------------------------------------------------------
    static constexpr int CurrentRevision = 14;
    int ReadDatabaseRevision();
    void UpgradeDatabase();   // throws after logging and rolling back
    void UpdateOfficeCodes(); // never throws

    // ---- run-time facts -----------------------------------------------------------
    bool DataChangedSinceStart();
    void WriteLog(const QString &message);
    TLogFile &LogFile1() { return *m_log; }
    TOptData &OptData() { return *m_opt; }

    // ---- ids ------------------------------------------------------------------------
    enum class TIdKind { TransId, NameId };
    // The open committee's largest id + 1; 1 when it has none.
    int GetNextID(TIdKind kind);
    int GetNextID(const QString &table, const QString &field); // the two pairs above only

    // ---- calendar: periods, cycles and account sums (Calendar.cpp) ----------------------
    void GetPeriodForDate(const QDateTime &date, int &cycle, int &periodId);
    bool IsDateInCurrentPeriod(const QDateTime &date);
    // First and last day of a cycle; the zero date when the cycle has no periods.
    QDateTime GetCycleBeginDate(int cycle);
    QDateTime GetCycleEndDate(int cycle);
    // The election cycle of the open committee (candidate committees look back a term).
    QDateTime GetElectionCycleBegin(int cycle);
    QDateTime GetElectionCycleEnd(int cycle);
    // Sum of the committee's transactions of a pair (0 = any account) over
    // [fromDate, toDate + 1 day); the time of day of both dates is dropped.
    Money SumTransactions(const QString &filerId, int debitAccountId, int creditAccountId,
                          const QDateTime &fromDate, const QDateTime &toDate);
    static bool IsCandidateCommitteeType(int committeeTypeId)
    {
        return committeeTypeId == 1 || committeeTypeId == 9 || committeeTypeId == 11;
    }
    // (end of calendar)

    // ---- posting and linking of transactions (Posting.cpp) -----------------------------
    // All work on the open committee (OptData().GetLastOrg()); no open committee is a
    // refusal. Each write is one database transaction: what fails is rolled back and
    // reported, and the open windows are refreshed after every stored change.

    // Stores one new row: the next TRANSID, MASTERTRANSID = its own number when
    // masterTransId is 0, stamps. Refused (nothing written, no message) when the amount
    // is 0 or negative. A vendor credit or payment posted here also sets the paid flag
    // of the bill or debt it settles. transId receives the allocated number. A database
    // error shows "Error adding transaction." with its message and is Failed.
    TWriteResult PostTransaction(int nameId, int debitAccountId, const QDateTime &transDate,
                                 int creditAccountId, Money amount, int masterTransId,
                                 const QString &memo, const QString &refNo, int &transId);
    // Writes a row being entered or edited (stamps it first). Done without writing
    // when nothing changed; Refused when its amount is 0 or negative; Failed (shown as
    // "Error posting transaction !") leaves the change pending in dataSet.
    TWriteResult ApplyTransaction(TTransactionEdit &dataSet);
    // Insert state: fills the committee, the accounts, the next TRANSID (into transId)
    // and TRANSTS, then applies. Edit state with changes: applies. Otherwise Refused.
    TWriteResult SaveTransaction(TTransactionEdit &dataSet, int debitAccountId, int creditAccountId,
                                 int &transId);
    // Deletes a row, unless other rows point to it (then the refusal is shown and
    // Refused is returned). Recomputes the paid flag of the item a payment or credit
    // settled. A database error shows "Error deleting transaction !" and is Failed.
    // Deleted or failed, SessionStart becomes 1 January 1960 (data changed).
    TWriteResult DeleteTransaction(int transId);

    // The amount of bill B (400 -> 700) minus its payments and vendor credits; 0 when
    // B is no bill of the committee. Database errors pass on as TDbError.
    Money GetBillBalance(int billTransId);
    // Sets PAID to "T" or "F" (no stamp). Database errors pass on as TDbError.
    void SetBillPaid(int transId, bool paid);
    // Recomputes the paid flag of the bill or debt that a row is, or settles (after
    // the row was edited). Database errors pass on as TDbError.
    void UpdateBillPaid(int transId);
    // A payment 100 -> 400 of bill B and its paid flag, in one transaction. Refused
    // when the amount is 0 or negative or above the bill's open balance. A database
    // error is logged, shown ("Error adding bill paymenent transaction.") and Failed.
    TWriteResult PostBillPayment(int billTransId, int nameId, const QDateTime &transDate,
                                 Money amount, const QString &memo, const QString &refNo,
                                 int &transId);
    // Deletes a bill payment (100 -> 400) and recomputes the bill's paid flag, in one
    // transaction. Refused when the row is no bill payment of the committee; a database
    // error shows "Error deleting transaction !" with its message and is Failed.
    TWriteResult DeleteBillPayment(int transId);

    // The twins for debts transferred from a previous committee (630 -> 1, paid 100 -> 630).
    Money GetDebtBalance(int debtTransId);
    void SetDebtPaid(int transId, bool paid);
    TWriteResult PostDebtPayment(int debtTransId, int nameId, const QDateTime &transDate,
                                 Money amount, const QString &memo, const QString &refNo,
                                 int &transId);
    TWriteResult DeleteDebtPayment(int transId);

    // The committee's row with this number, if there is one. Errors pass on as TDbError.
    std::optional<TTransactionRow> ReadTransaction(int transId);

    friend class TPostingScope;
    // (end of posting)

    // ---- contribution limits and the violation scan (Limits.cpp) -----------------------
    // Office class (0 to 3) of the open committee, by its CANDOFFICEID.
    int GetOfficeClass();
    // The open committee takes part in public funding (CECDATE set).
    bool IsParticipatingCommittee();
    // The limit of a cycle and contribution type for an office class; 0 when the
    // LIMITS row or its column is missing.
    Money GetContributionLimit(int cycle, int contributionType, int officeClass,
                               bool participating);
    // A contributor's total over the election cycle of the current cycle, plus
    // newAmount, against the limit of its class: true when within it (equal passes).
    // total receives that total; excess 0 when within, else the amount above it.
    bool CheckIndividualLimit(int nameId, Money &total, Money newAmount, Money &excess);
    bool CheckPACLimit(int nameId, Money &total, Money newAmount, Money &excess);
    bool CheckSuperPACLimit(int nameId, Money &total, Money newAmount, Money &excess);
    // Super PAC ("SPAC", blanks around it ignored) or PAC by the name's USER4.
    bool CheckCommitteeLimit(int nameId, Money &total, Money newAmount, Money &excess);
    bool CheckContributorLimit(TContributorClass cls, int nameId, Money &total, Money newAmount,
                               Money &excess);
    // The over-limit refusal applies: candidate committees, unless switched off.
    bool OverLimitWarningApplies();
    // Checks every limited contributor of the open committee; true when at least
    // one violation was written.
    bool ScanLimitViolations(const TLimitScanOutput &output);
    // (end of limits)

    // ---- names, lookups and formatting (Lookups.cpp) -----------------------------------
    // Asks every open list and register window to read its rows again.
    void RefreshOpenWindows() { emit openWindowsRefreshRequested(); }
    // The open committee's filer id (LastOrg, trimmed); empty when none is open.
    QString GetCurrentFilerID() const;
    // NAMELIST rows of the open committee with exactly this name and type and another id.
    int CountDuplicateNames(const QString &name, int nameTypeId, int nameId);
    // Lets the user add a name (choosing its type first unless exactly one type is
    // given); the new NAMEID or -1.
    int AddName(const QString &name, const QList<int> &nameTypes);
    // Asks whether to add a typed name that is not in the list; the new NAMEID or -1.
    int OfferAddName(const QString &name, int nameTypeId);
    // The windows AddName shows; installed by the records layer, not owned.
    void SetNameDialogs(TNameDialogs *dialogs) { m_nameDialogs = dialogs; }
    TNameDialogs *NameDialogs() const { return m_nameDialogs; }
    static QString GetNameTypeCaption(int nameTypeId) { return NameTypeCaption(nameTypeId); }
    // One keyed row of a reference table: the result column(s) of the row whose key
    // column(s) (";"-separated) equal keyValues (one value or a list). Only the
    // tables and columns of a fixed list are read; anything else is Refused with a
    // null result. Database errors pass to the caller.
    TLookupStatus LookupValue(const QString &table, const QString &keyFields,
                              const QVariant &keyValues, const QString &resultFields,
                              QVariant &result);
    // OfficeName and OfficeTerm of an office code row; empty and 0 when null or
    // missing; errors are shown ("OfficeLookup: ", "LookupTerm: ") and give the same.
    QString GetOfficeName(int officeId);
    int GetOfficeTerm(int officeId);
    // A committee with this filer id exists.
    bool FilerIDExists(const QString &filerId);
    // Committee rows: the defaults of a new row, the stamp of every post, and the
    // writer the committee window saves through (one transaction; the row of
    // cdsOrg is read again and made current). Columns outside ORGS are Refused;
    // a missing required value or a database error is shown after "Error posting
    // data: " and Failed.
    static void cdsOrgNewRecord(QVariantMap &row);
    static void cdsOrgBeforePost(QVariantMap &row);
    TWriteResult SaveOrgRow(const QVariantMap &fields, bool inserting);
    // Sounds of a saved edit and of a confirmation (only with the option Sounds).
    void PlaySaveSound();
    void PlayConfirmSound();
    // Calculated fields of the names exports read from NAMETYPEID and NAME: "Type"
    // (the name type code, "U" outside 1..8), and with splitName also LASTNAME,
    // FIRSTNAME, MIDDLENAME and SUFFIX (SplitName of NAME).
    static void AddNameExportFields(TRecordSet &set, bool splitName);
    // Adds the calculated and lookup fields of cdsOrg (called once by the constructor).
    void InitOrgFields();
    TNameDialogs *m_nameDialogs = nullptr;
    // (end of lookups)

    // ---- window placement and other services of the windows --------------------------
    // (end of window services)

    // All committees (select * from ORGS, key FILERID); its current record is the
    // open committee. Opened by the main window.
    TRecordSet *cdsOrg = nullptr;
    // Committee types ordered by description.
    TRecordSet *cdsComType = nullptr;

    int DatabaseRevision = 0;
    QString TempFolder;
    QDateTime SessionStart;
    bool DebugMode = false;
    bool ClosingForUpdate = false;
    QString DatabaseFile; // the path the connection opened

signals:
    // Every routine that writes a transaction or a name ends with this; open list
    // and register windows subscribe and read their rows again.
    void openWindowsRefreshRequested();

protected:
    QSqlDatabase m_db;
    QString m_connectionName;
    std::unique_ptr<TOptData> m_opt;
    std::unique_ptr<TLogFile> m_log;
    bool m_inTransaction = false;
    std::unique_ptr<QSqlQuery> m_execQuery;
    std::unique_ptr<QSqlQuery> m_nextIdQuery;
};

// The one data module of the program (null before it exists and after it is freed).
extern Tdm *g_dm;
