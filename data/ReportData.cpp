/*
 * Builds the committee row the printed forms read, and adds up transactions by account for the
 * accounts list. OpenCommitteeRow runs one joined query and hangs calculated address fields on it.
 * Their lambdas read the source columns through text() and hand them to AddressText or
 * AddressLines. The fields and the key are set up before the set is opened, and the caller gets
 * the set already open. ReadAccountTotals works apart from this, sending two statements of the
 * same shape through groupedSums.
 */
#include "ReportData.h"

#include "DbError.h"
#include "Lookups.h"
#include "NameUtil.h"
#include "RecordSet.h"

#include <QSqlQuery>

namespace TlvReportData {

namespace {

QString text(const TRecordSet &set, int source, const char *field)
{
    return set.SourceValue(source, QLatin1String(field)).toString();
}

struct TAddressGroup
{
    const char *prefix; // the names of the calculated fields: prefix + "Address", ...
    const char *line1, *line2, *city, *state, *zip;
};

const TAddressGroup Groups[] = {
    {"", "ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP"},
    {"Mail", "MAILADDRESS1", "MAILADDRESS2", "MAILCITY", "MAILSTATE", "MAILZIP"},
    {"Ch", "CHADDRESS1", "CHADDRESS2", "CHCITY", "CHSTATE", "CHZIP"},
    {"Tr", "TRADDRESS1", "TRADDRESS2", "TRCITY", "TRSTATE", "TRZIP"},
    {"Cand", "CANDADDRESS1", "CANDADDRESS2", "CANDCITY", "CANDSTATE", "CANDZIP"},
};

// The statement must have one placeholder, for the filer, and select the account first and its sum
// second. insert() replaces an earlier value instead of adding to it, so the sums depend on GROUP
// BY giving one row per account.
QHash<int, Money> groupedSums(QSqlDatabase &db, const QString &sql, const QString &filerId)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DbPrepare(q, sql);
    q.addBindValue(filerId);
    DbExec(q);
    QHash<int, Money> sums;
    while (q.next())
        sums.insert(q.value(0).toInt(), Money::fromDouble(q.value(1).toDouble()));
    return sums;
}

} // namespace

QString AddressLines(const QString &line1, const QString &line2, const QString &cityLine)
{
    if (line1.isEmpty())
        return QString();
    QString out = line1;
    if (!line2.isEmpty())
        out += QLatin1String("\r\n") + line2;
    return out + QLatin1String("\r\n") + cityLine;
}

QString AddressText(const QString &line1, const QString &line2, const QString &cityLine)
{
    return line1.isEmpty() ? QString() : JoinAddress(line1, line2, cityLine);
}

TRecordSet *OpenCommitteeRow(QSqlDatabase &db, const QString &filerId, const TLookups &lookups,
                             QObject *parent)
{
    auto *set = new TRecordSet(parent);
    set->SetConnection(db);
    // Left joins keep the committee row when its type, office or county is not set; an inner join
    // would make the committee look missing.
    set->SetSQL(QStringLiteral(
        "select t1.*, t2.COMMITTEETYPEDESCRIPTION, t3.OFFICENAME, t4.COUNTYNAME "
        "from ORGS t1 left join COMTYPE t2 on t2.COMMITTEETYPEID = t1.COMMITTEETYPEID "
        "left join OFFCODE t3 on t3.OFFICEID = t1.CANDOFFICEID "
        "left join COUNTIES t4 on t4.COUNTYID = t1.CANDCOUNTYID "
        "where t1.FILERID = ?"));
    set->SetParams({filerId});
    set->SetKeyFields({QStringLiteral("FILERID")});
    // Each pass adds two fields named from the prefix, so "Mail" gives MailAddress3 and
    // MailAddress. The group with the empty prefix gives Address3, Address and also AddressML.
    for (const TAddressGroup &g : Groups) {
        const QString prefix = QLatin1String(g.prefix);
        // The lambdas run after this pass of the loop has ended, so they hold copies of the group
        // and of cityLine. The copied pointers stay valid because they point to string literals.
        const auto cityLine = [g](const TRecordSet &s, int source) {
            return FormatCityStateZip(text(s, source, g.city), text(s, source, g.state),
                                      text(s, source, g.zip));
        };
        set->AddCalculatedField(
            prefix + QStringLiteral("Address3"),
            [cityLine](const TRecordSet &s, int source) { return QVariant(cityLine(s, source)); });
        set->AddCalculatedField(
            prefix + QStringLiteral("Address"), [g, cityLine](const TRecordSet &s, int source) {
                return QVariant(AddressText(text(s, source, g.line1), text(s, source, g.line2),
                                            cityLine(s, source)));
            });
        // the forms print one multi-line address: the committee's own
        if (prefix.isEmpty())
            set->AddCalculatedField(
                QStringLiteral("AddressML"), [g, cityLine](const TRecordSet &s, int source) {
                    return QVariant(AddressLines(text(s, source, g.line1), text(s, source, g.line2),
                                                 cityLine(s, source)));
                });
    }
    // The field keeps this address and not a copy, so the lookups must live as long as the
    // returned set.
    const TLookups *lk = &lookups;
    set->AddCalculatedField(
        QStringLiteral("CandOfficeName"), [lk](const TRecordSet &s, int source) {
            const QVariant id = s.SourceValue(source, QStringLiteral("CANDOFFICEID"));
            // toInt() would turn a null office into 0 and look that number up; the test gives an
            // empty name instead.
            if (id.isNull())
                return QVariant(QString());
            return QVariant(lk->GetOfficeName(id.toInt()));
        });
    try {
        set->Open();
    } catch (...) {
        // The caller never receives the pointer when opening fails, so the set is freed here
        // before the error goes on.
        delete set;
        throw;
    }
    return set;
}

QString AccountsSQL()
{
    return QStringLiteral("select *  from accounts t1 left join accttype t2 "
                          "on t1.accounttypeid = t2.accounttypeid order by t1.accountid");
}

// One transaction counts on both sides: 25.00 with debit 100 and credit 400 adds 25.00 to
// debit[100] and to credit[400]. An account with no transactions on a side has no entry in that
// hash.
TAccountTotals ReadAccountTotals(QSqlDatabase &db, const QString &filerId)
{
    TAccountTotals totals;
    totals.credit = groupedSums(db,
                                QStringLiteral("select CreditAccountID, sum(Amount) as AmountSum "
                                               "from Transact where filerid=? "
                                               "group by CreditAccountID"),
                                filerId);
    totals.debit = groupedSums(db,
                               QStringLiteral("select DebitAccountID, sum(Amount) as AmountSum "
                                              "from Transact where filerid=? "
                                              "group by DebitAccountID"),
                               filerId);
    return totals;
}

} // namespace TlvReportData
