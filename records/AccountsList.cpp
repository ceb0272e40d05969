/*
 * Holds the accounts list without a window: one record set with a calculated balance column, a
 * filter and a named sort order. The constructor sets up the query, the balance callback and the
 * filter, and Open reads the per-account sums and then the rows. The callback works from the
 * member totals and the show flag, so a change to either reaches the rows through a new read.
 * Named orders are looked up in one table and title clicks in another, whose entries name rows of
 * the first.
 */
#include "AccountsList.h"

#include "Lookups.h"
#include "OptData.h"
#include "RecordSet.h"
#include "TypeCodes.h"

namespace {

struct TIndexDef
{
    const char *name;
    // A null second entry means the order has one field; SetIndexName skips nulls when it builds
    // the sort list.
    const char *fields[2];
    Qt::SortOrder order;
};

const TIndexDef Indexes[] = {
    {"AccountID_ASC", {"ACCOUNTID", nullptr}, Qt::AscendingOrder},
    {"AccountID_DSC", {"ACCOUNTID", nullptr}, Qt::DescendingOrder},
    {"AccountName_ASC", {"ACCOUNTNAME", nullptr}, Qt::AscendingOrder},
    {"AccountName_DSC", {"ACCOUNTNAME", nullptr}, Qt::DescendingOrder},
    {"AccountType_ASC", {"ACCOUNTTYPE", "ACCOUNTNAME"}, Qt::AscendingOrder},
    {"AccountType_DSC", {"ACCOUNTTYPE", "ACCOUNTNAME"}, Qt::DescendingOrder},
};

// The title clicks: a field and its two orders.
struct TTitleIndex
{
    const char *field, *ascending, *descending;
};
const TTitleIndex TitleIndexes[] = {
    {"ACCOUNTID", "AccountID_ASC", "AccountID_DSC"},
    {"ACCOUNTNAME", "AccountName_ASC", "AccountName_DSC"},
    {"ACCOUNTTYPE", "AccountType_ASC", "AccountType_DSC"},
};

} // namespace

TAccountsList::TAccountsList(TLookups &lookups, QObject *parent)
    : QObject(parent), m_lookups(lookups), cdsAccounts(new TRecordSet(this))
{
    cdsAccounts->SetSQL(TlvReportData::AccountsSQL());
    cdsAccounts->SetKeyFields({QStringLiteral("ACCOUNTID")});
    // The callback captures this and reads m_showBalance and m_totals when it runs, not when it is
    // added. Both must therefore describe the same read as the rows.
    cdsAccounts->AddCalculatedField(
        QStringLiteral("Balance"), [this](const TRecordSet &set, int source) {
            if (!m_showBalance)
                return QVariant(QString());
            return QVariant(BalanceText(
                set.SourceValue(source, QStringLiteral("ACCOUNTID")).toInt(),
                set.SourceValue(source, QStringLiteral("ACCOUNTTYPEID")).toInt(),
                set.SourceValue(source, QStringLiteral("BALANCESHEET")).toString(), m_totals));
        });
    // The filter lambda keeps its own copy of the list, because this local is gone by the time
    // rows are filtered.
    const QList<int> hidden = HiddenAccounts();
    cdsAccounts->SetFilter([hidden](const TRecordSet &set, int source) {
        return !hidden.contains(set.SourceValue(source, QStringLiteral("ACCOUNTID")).toInt());
    });
}

QStringList TAccountsList::IndexNames()
{
    QStringList names;
    for (const TIndexDef &d : Indexes)
        names << QLatin1String(d.name);
    return names;
}

void TAccountsList::SetIndexName(const QString &name)
{
    // A name that matches no entry falls out of the loop, leaving both m_index and the current
    // sort as they were.
    for (const TIndexDef &d : Indexes) {
        if (name != QLatin1String(d.name))
            continue;
        m_index = name;
        QStringList fields;
        for (const char *f : d.fields)
            if (f)
                fields << QLatin1String(f);
        cdsAccounts->SetSort(fields, d.order);
        return;
    }
}

QString TAccountsList::IndexForTitle(const QString &fieldName, int sortState)
{
    // Field names match in any case, so the ledger's "AccountId" finds "ACCOUNTID". Any sort state
    // other than 2 picks the descending order.
    for (const TTitleIndex &t : TitleIndexes)
        if (fieldName.compare(QLatin1String(t.field), Qt::CaseInsensitive) == 0)
            return QLatin1String(sortState == 2 ? t.ascending : t.descending);
    return QString();
}

QString TAccountsList::BalanceText(int accountId, int accountTypeId, const QString &balanceSheet,
                                   const TlvReportData::TAccountTotals &totals)
{
    if (balanceSheet != QLatin1String("Y"))
        return QString();
    // An account without an entry in a map gets a default Money. With credits of 500 and debits of
    // 200, a bank or expense account shows 300 and any other type shows -300.
    const Money c = totals.credit.value(accountId);
    const Money d = totals.debit.value(accountId);
    const Money balance =
        (accountTypeId == TAccountType::Bank || accountTypeId == TAccountType::Expense) ? c - d
                                                                                        : d - c;
    return balance.format();
}

void TAccountsList::Open()
{
    const QString filerId = m_lookups.OptData().GetLastOrg();
    // The sums are read before the rows open, so the Balance callback finds them in place. With
    // balances off the query is skipped and old sums are dropped.
    m_totals = m_showBalance ? TlvReportData::ReadAccountTotals(m_lookups.tlvdb(), filerId)
                             : TlvReportData::TAccountTotals();
    cdsAccounts->SetConnection(m_lookups.tlvdb());
    cdsAccounts->Open();
    // Applies the remembered order to the newly opened rows; First comes after it so that the top
    // row of that order becomes current.
    SetIndexName(m_index);
    cdsAccounts->First();
}

void TAccountsList::RefreshAccounts()
{
    // Taken before Open, which moves to the first row and would lose the position.
    const int current = CurrentAccountID();
    Open();
    if (current < 0 || !cdsAccounts->Locate(QStringLiteral("ACCOUNTID"), current))
        cdsAccounts->First();
}

void TAccountsList::SetShowBalance(bool show)
{
    if (m_showBalance == show)
        return;
    // Set before the refresh because Open looks at it to decide whether to read the sums. If the
    // read throws, the new value stays.
    m_showBalance = show;
    if (cdsAccounts->Active())
        RefreshAccounts();
}

int TAccountsList::CurrentAccountID() const
{
    return cdsAccounts->CurrentRow() < 0 ? -1 : cdsAccounts->AsInteger(QStringLiteral("ACCOUNTID"));
}

QString TAccountsList::CurrentAccountName() const
{
    return cdsAccounts->AsString(QStringLiteral("ACCOUNTNAME"));
}
