/*
 * Fills a test database with fixed names and transactions for the period report, and tells which
 * transactions a schedule lists. The two row writers bind their values to an insert run by
 * TestExec(), and AddReportExampleBooks() feeds them from its tables, the names before the
 * transactions that refer to them. AddReportBooksCommittee() adds the committee around these books
 * and leaves the settings for a later start of the main window.
 */
#include "ReportBooks.h"

#include "DataModule.h"
#include "IniFile.h"
#include "PeriodReport.h"
#include "TestDatabase.h"
#include "TestRows.h"

namespace {

// An invalid QVariant, which is what {} gives, becomes a null of the given type, so that the bound
// value still has the type of its column. A valid one passes unchanged.
QVariant orNull(const QVariant &v, QMetaType::Type type)
{
    return v.isValid() ? v : QVariant(QMetaType(type));
}

// Empty text is stored as null, not as an empty string, so a row added without memo or benefit
// holds nulls there.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

} // namespace

void AddReportName(QSqlDatabase &db, const QString &filerId, int nameId, int nameTypeId,
                   const QString &name, const QString &zip, const QVariant &occupation,
                   const QVariant &employer, const QString &address1, const QVariant &address2)
{
    TestExec(db,
             QStringLiteral("insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, "
                            "ADDRESS1, ADDRESS2, CITY, STATE, ZIP, OCCUPATION, EMPLOYER, "
                            "MODIFIED_DATE, MODIFIED_USER) values (?, ?, CURRENT_TIMESTAMP, ?, ?, "
                            "?, ?, 'SPRINGDALE', 'KV', ?, ?, ?, CURRENT_TIMESTAMP, 'USER')"),
             {filerId, nameId, nameTypeId, name, address1, orNull(address2, QMetaType::QString),
              zip, orNull(occupation, QMetaType::QString), orNull(employer, QMetaType::QString)});
}

void AddReportRow(QSqlDatabase &db, const QString &filerId, int transId, const QDateTime &date,
                  int debit, int credit, Money amount, int master, const QVariant &nameId,
                  const QString &memo, const QString &benefit, const QVariant &candidateId)
{
    // A row given master 0 becomes its own master: transaction 7 is stored with MASTERTRANSID 7,
    // and transaction 8, given master 7, points to it.
    TestExec(db,
             QStringLiteral("insert into TRANSACT (FILERID, TRANSID, TRANSTS, TRANSDATE, NAMEID, "
                            "DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, MASTERTRANSID, TRANSMEMO, "
                            "BENEFIT, CANDIDATEID, DELETED, MODIFIED_DATE, MODIFIED_USER) values "
                            "(?, ?, CURRENT_TIMESTAMP, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'F', "
                            "CURRENT_TIMESTAMP, 'USER')"),
             {filerId, transId, date, orNull(nameId, QMetaType::Int), debit, credit,
              amount.toDouble(), master ? master : transId, textOrNull(memo), textOrNull(benefit),
              orNull(candidateId, QMetaType::Int)});
}

void AddReportExampleBooks(QSqlDatabase &db, const QString &filerId)
{
    struct TName
    {
        int id;
        int type;
        const char *name;
        const char *zip;
        const char *employer;
    };
    const TName names[] = {{1, 1, "DOE, JANE", "12345-6789", "ACME"},
                           {2, 2, "CITIZENS FOR GOOD ROADS", "12345", nullptr},
                           {3, 5, "FIRST BANK", "12345", nullptr},
                           {4, 4, "PRINT SHOP", "12345", nullptr}};
    // Occupation is passed as {} and so is null for all four names; the employer is null where the
    // table has a null pointer.
    for (const TName &n : names)
        AddReportName(db, filerId, n.id, n.type, QString::fromLatin1(n.name),
                      QString::fromLatin1(n.zip), {},
                      n.employer ? QVariant(QString::fromLatin1(n.employer)) : QVariant());
    struct TRow
    {
        int id;
        int m, d, y;
        int debit, credit;
        int amount;
        int master;
        int name;
    };
    // The columns are number, month, day, year, debit account, credit account, whole dollars,
    // master and name. Row 8 is thus 50 dollars on October 1, 2013, debit 100, credit 400, master
    // 7, name 4. A row with a master stands after it, so keep that order when adding rows.
    const TRow rows[] = {
        {1, 6, 1, 2012, 210, 100, 1000, 0, 1},  {2, 7, 1, 2012, 100, 700, 200, 0, 4},
        {3, 11, 27, 2012, 210, 100, 400, 0, 1}, {4, 12, 1, 2012, 620, 100, 300, 0, 3},
        {5, 1, 10, 2013, 630, 1, 90, 0, 4},     {6, 6, 1, 2013, 310, 420, 25, 0, 3},
        {7, 9, 1, 2013, 400, 700, 150, 0, 4},   {8, 10, 1, 2013, 100, 400, 50, 7, 4},
        {9, 1, 1, 2014, 210, 100, 250, 0, 1},   {10, 2, 1, 2014, 100, 630, 40, 5, 4},
        {11, 2, 10, 2014, 220, 100, 500, 0, 2}, {12, 3, 1, 2014, 100, 210, 50, 0, 1},
        {13, 3, 15, 2014, 400, 700, 200, 0, 4}, {14, 4, 1, 2014, 100, 400, 80, 13, 4},
        {15, 4, 15, 2014, 700, 400, 20, 13, 4}, {16, 5, 1, 2014, 100, 400, 30, 7, 4},
        {17, 5, 31, 2014, 100, 700, 60, 0, 4},  {18, 6, 1, 2014, 100, 400, 100, 13, 4}};
    for (const TRow &r : rows)
        AddReportRow(db, filerId, r.id, QDateTime(QDate(r.y, r.m, r.d), QTime(0, 0)), r.debit,
                     r.credit, Money::fromDollars(r.amount), r.master, r.name);
}

void AddReportBooksCommittee(TTestWorld &world)
{
    const QString filerId = QStringLiteral("123-4567");
    // addCommittee() writes through the data module's connection, so the module has to be running
    // first. It is stopped again so that the main window's own start finds the books closed.
    world.startDataModule();
    world.addCommittee(filerId, 4, QStringLiteral("Friends of Roads"));
    AddReportExampleBooks(world.module()->tlvdb(), filerId);
    world.stopDataModule();
    TIniFile ini(world.iniFile());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("LastOrg"), filerId);
    ini.WriteBool(QStringLiteral("General"), QStringLiteral("ShowSplash"), false);
}

QList<int> ScheduleIds(const TScheduleRows *schedule)
{
    QList<int> list;
    if (schedule)
        for (const TScheduleRow &r : schedule->Rows)
            list << r.TRANSID;
    return list;
}
