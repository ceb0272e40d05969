// Posting, linking, settling and deleting the committee's transactions.
#include "DataModule.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "RowWriter.h"
#include "TextCheck.h"
#include "UserInteraction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

const QString UserStamp = QStringLiteral("USER");

QVariant textValue(const QString &s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

QVariant dateValue(const QDateTime &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDateTime));
}

QVariant intValue(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

QString readText(const QSqlRecord &r, const char *column)
{
    const QVariant v = r.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

QDateTime readDate(const QSqlRecord &r, const char *column)
{
    const QVariant v = r.value(QLatin1String(column));
    return v.isNull() ? QDateTime() : v.toDateTime();
}

std::optional<int> readOptInt(const QSqlRecord &r, const char *column)
{
    const QVariant v = r.value(QLatin1String(column));
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

int readInt(const QSqlRecord &r, const char *column)
{
    return readOptInt(r, column).value_or(0);
}

TTransactionRow rowFromRecord(const QSqlRecord &r)
{
    TTransactionRow row;
    row.FilerID = readText(r, "FILERID");
    row.TransID = readInt(r, "TRANSID");
    row.TransTS = readDate(r, "TRANSTS");
    row.TransDate = readDate(r, "TRANSDATE");
    row.NameID = readInt(r, "NAMEID");
    row.DebitAccountID = readInt(r, "DEBITACCOUNTID");
    row.CreditAccountID = readInt(r, "CREDITACCOUNTID");
    row.Amount = Money::fromDouble(r.value(QStringLiteral("AMOUNT")).toDouble());
    row.TransMemo = readText(r, "TRANSMEMO");
    row.MasterTransID = readInt(r, "MASTERTRANSID");
    row.RefNo = readText(r, "REFNO");
    row.Paid = readText(r, "PAID");
    row.Benefit = readText(r, "BENEFIT");
    row.CandidateID = readOptInt(r, "CANDIDATEID");
    row.ReceiptNo = readText(r, "RECEIPTNO");
    row.EventCode = readText(r, "EVENTCODE");
    row.EventDate = readDate(r, "EVENTDATE");
    row.CECSolicitorNameID = readOptInt(r, "CECSOLICITORNAMEID");
    row.DepositBatch = readText(r, "DEPOSITBATCH");
    row.Cleared = readText(r, "CLEARED");
    row.Deleted = readText(r, "DELETED");
    row.ModifiedDate = readDate(r, "MODIFIED_DATE");
    row.ModifiedUser = readText(r, "MODIFIED_USER");
    return row;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

bool sameValues(const QList<QPair<QString, QVariant>> &a, const QList<QPair<QString, QVariant>> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameValue(a.at(i).second, b.at(i).second))
            return false;
    return true;
}

// The text columns of TRANSACT and their widths.
int transactTextWidth(const QString &column)
{
    static const QHash<QString, int> widths = {
        {"FILERID", 20}, {"TRANSMEMO", 255}, {"REFNO", 10},         {"PAID", 1},
        {"BENEFIT", 1},  {"RECEIPTNO", 10},  {"EVENTCODE", 10},     {"DEPOSITBATCH", 10},
        {"CLEARED", 1},  {"DELETED", 1},     {"MODIFIED_USER", 20},
    };
    return widths.value(column, -1);
}

// A value for a column of TRANSACT as it is written: a text the column cannot hold
// is refused naming the column and its width, before anything is written; other
// texts go in their composed form.
QVariant checkedValue(const QString &column, const QVariant &value)
{
    const int width = transactTextWidth(column);
    if (width < 0 || value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    const TextCheck::TChecked checked = TextCheck::Check(value.toString(), column, width);
    if (!checked.Ok())
        throw TDbError(checked.refusal, false);
    return checked.text;
}

// Writes a new row with every column of the program.
void insertRow(TPosting &dm, const TTransactionRow &row)
{
    auto values = row.ColumnValues();
    for (auto &cv : values)
        cv.second = checkedValue(cv.first, cv.second);
    TRowWriter(dm.tlvdb(), QStringLiteral("TRANSACT")).Insert(values);
    dm.NoteTransactionWritten(row.TransID);
}

// Writes the changed columns of an edited row (the number, the committee and the
// creation time stay as stored).
void updateRow(TPosting &dm, const TTransactionRow &stored, const TTransactionRow &row)
{
    const auto before = stored.ColumnValues();
    const auto after = row.ColumnValues();
    TRowWriter::TColumnValues sets;
    for (int i = 0; i < after.size(); ++i) {
        const QString &name = after.at(i).first;
        if (name == QLatin1String("FILERID") || name == QLatin1String("TRANSID") ||
            name == QLatin1String("TRANSTS"))
            continue;
        const bool stamp =
            name == QLatin1String("MODIFIED_DATE") || name == QLatin1String("MODIFIED_USER");
        if (!stamp && sameValue(after.at(i).second, before.at(i).second))
            continue;
        sets.append({name, checkedValue(name, after.at(i).second)});
    }
    TRowWriter writer(dm.tlvdb(), QStringLiteral("TRANSACT"),
                      {QStringLiteral("FILERID"), QStringLiteral("TRANSID")});
    if (writer.Update(sets, {stored.FilerID, stored.TransID}) == 0)
        throw TDbError(QStringLiteral("Record not found or changed by another user"));
    dm.NoteTransactionWritten(stored.TransID);
}

void setPaid(TPosting &dm, int transId, bool paid)
{
    QSqlQuery q(dm.tlvdb());
    DbPrepare(q, paid ? QStringLiteral("UPDATE TRANSACT T\nSET PAID='T'\nWHERE T.FILERID=?\n"
                                       "AND T.TRANSID=?")
                      : QStringLiteral("UPDATE TRANSACT T\nSET PAID='F'\nWHERE T.FILERID=?\n"
                                       "AND T.TRANSID=?"));
    q.addBindValue(dm.OptData().GetLastOrg());
    q.addBindValue(transId);
    DbExec(q);
    dm.NoteTransactionWritten(transId);
}

// Sets the paid flag of a bill or debt from its open balance: "T" at exactly 0.
void recomputePaid(TPosting &dm, const TSettledItem &item)
{
    switch (item.kind) {
    case TSettledItem::TKind::Bill:
        setPaid(dm, item.transId, dm.GetBillBalance(item.transId).isZero());
        break;
    case TSettledItem::TKind::Debt:
        setPaid(dm, item.transId, dm.GetDebtBalance(item.transId).isZero());
        break;
    case TSettledItem::TKind::None:
        break;
    }
}

QString lineFeed(const QString &first, const QString &second)
{
    return first + QLatin1Char('\n') + second;
}

void showError(const QString &text)
{
    MessageDlg(text, TMsgKind::Error, TMsgButton::Ok);
}

// A database failure: first, a line feed and its message, once the log has the
// engine's own words.
void showError(const QString &first, const TDbError &error)
{
    ShowDbFailure(error, first + QLatin1Char('\n'), TMsgKind::Error);
}

} // namespace

// ---- the row and its edit ----------------------------------------------------------

QList<QPair<QString, QVariant>> TTransactionRow::ColumnValues() const
{
    return {
        {QStringLiteral("FILERID"), textValue(FilerID)},
        {QStringLiteral("TRANSID"), TransID},
        {QStringLiteral("TRANSTS"), dateValue(TransTS)},
        {QStringLiteral("TRANSDATE"), dateValue(TransDate)},
        {QStringLiteral("NAMEID"), NameID},
        {QStringLiteral("DEBITACCOUNTID"), DebitAccountID},
        {QStringLiteral("CREDITACCOUNTID"), CreditAccountID},
        {QStringLiteral("AMOUNT"), Amount.toDouble()},
        {QStringLiteral("TRANSMEMO"), textValue(TransMemo)},
        {QStringLiteral("MASTERTRANSID"),
         MasterTransID ? QVariant(MasterTransID) : QVariant(QMetaType(QMetaType::Int))},
        {QStringLiteral("REFNO"), textValue(RefNo)},
        {QStringLiteral("PAID"), textValue(Paid)},
        {QStringLiteral("BENEFIT"), textValue(Benefit)},
        {QStringLiteral("CANDIDATEID"), intValue(CandidateID)},
        {QStringLiteral("RECEIPTNO"), textValue(ReceiptNo)},
        {QStringLiteral("EVENTCODE"), textValue(EventCode)},
        {QStringLiteral("EVENTDATE"), dateValue(EventDate)},
        {QStringLiteral("CECSOLICITORNAMEID"), intValue(CECSolicitorNameID)},
        {QStringLiteral("DEPOSITBATCH"), textValue(DepositBatch)},
        {QStringLiteral("CLEARED"), textValue(Cleared)},
        {QStringLiteral("DELETED"), textValue(Deleted)},
        {QStringLiteral("MODIFIED_DATE"), dateValue(ModifiedDate)},
        {QStringLiteral("MODIFIED_USER"), textValue(ModifiedUser)},
    };
}

TSettledItem SettledItemOf(const TTransactionRow &row)
{
    using K = TSettledItem::TKind;
    const TAccountPair pair = row.Pair();
    if (pair == TPair::Bill)
        return {K::Bill, row.TransID};
    if (pair == TPair::BillPayment || pair == TPair::VendorCredit)
        return row.MasterTransID && row.MasterTransID != row.TransID
                   ? TSettledItem{K::Bill, row.MasterTransID}
                   : TSettledItem{};
    if (pair == TPair::TransferredDebt)
        return {K::Debt, row.TransID};
    if (pair == TPair::DebtPayment)
        return row.MasterTransID && row.MasterTransID != row.TransID
                   ? TSettledItem{K::Debt, row.MasterTransID}
                   : TSettledItem{};
    return {};
}

void TTransactionEdit::Insert()
{
    m_stored = TTransactionRow();
    row = TTransactionRow();
    m_state = TState::Insert;
}

void TTransactionEdit::Edit(const TTransactionRow &stored)
{
    m_stored = stored;
    row = stored;
    m_state = TState::Edit;
}

void TTransactionEdit::Cancel()
{
    row = m_stored;
    m_state = TState::Browse;
}

void TTransactionEdit::Posted()
{
    m_stored = row;
    m_state = TState::Browse;
}

bool TTransactionEdit::Modified() const
{
    switch (m_state) {
    case TState::Insert:
        return true;
    case TState::Edit:
        return !sameValues(row.ColumnValues(), m_stored.ColumnValues());
    case TState::Browse:
        break;
    }
    return false;
}

// ---- what settles a bill, a debt or an in-kind contribution ------------------------

namespace {

constexpr TAccountPair InKindContribution{TAccount::InKindReceived, TAccount::Bank}; // 500 -> 100
constexpr TAccountPair InKindUse{TAccount::Bank, TAccount::InKindExpended};          // 100 -> 510

const char *const PayMoreRefusal = "Cannot pay more than outstanding balance.";

// An item that the rows linked to it (by MASTERTRANSID) settle: a bill, paid or
// credited; a transferred debt, paid; an in-kind contribution, used. No entry and no
// edit leaves more settled against an item than its amount.
struct TSettledKind
{
    TAccountPair item;
    TAccountPair settlers[2]; // the same pair twice for a kind settled one way
    bool inKind;
    const char *word; // the item as its refusal names it
};

const TSettledKind SettledKinds[] = {
    {TPair::Bill, {TPair::BillPayment, TPair::VendorCredit}, false, "bill"},
    {TPair::TransferredDebt, {TPair::DebtPayment, TPair::DebtPayment}, false, "debt"},
    {InKindContribution, {InKindUse, InKindUse}, true, "in-kind contribution"},
};

const TSettledKind *kindOfItem(const TAccountPair &pair)
{
    for (const TSettledKind &kind : SettledKinds)
        if (kind.item == pair)
            return &kind;
    return nullptr;
}

const TSettledKind *kindOfSettler(const TAccountPair &pair)
{
    for (const TSettledKind &kind : SettledKinds)
        if (kind.settlers[0] == pair || kind.settlers[1] == pair)
            return &kind;
    return nullptr;
}

// An item's amount and what the rows linked to it settle, as the books hold them.
struct TItemFigures
{
    bool found = false; // the committee has an item of the kind with this number
    Money amount;
    Money settled;
    Money open() const { return amount - settled; }
};

// Reads an item's figures, leaving out one linked row (the one being edited; 0 for
// none). The sum of the settling rows is the database's, rounded to the four decimals
// of an amount in the statement, so that the balance is the same whatever order the
// engine adds the rows in; it is compared in Money. Errors pass on as TDbError.
TItemFigures readItemFigures(const QSqlDatabase &db, const QString &filer, const TSettledKind &kind,
                             int itemTransId, int leaveOut = 0)
{
    QSqlQuery q(db);
    DbPrepare(q, QStringLiteral("SELECT\n"
                                "  T.AMOUNT,\n"
                                "    COALESCE((SELECT ROUND(SUM(T1.AMOUNT), 4)\n"
                                "     FROM TRANSACT T1\n"
                                "     WHERE T1.FILERID=T.FILERID\n"
                                "     AND T1.MASTERTRANSID=T.TRANSID\n"
                                "     AND T1.TRANSID<>T.TRANSID\n"
                                "     AND T1.TRANSID<>?\n"
                                // "+0": the link index finds the few rows; the account
                                // indexes would add thousands of entries to walk.
                                "     AND ((T1.DEBITACCOUNTID+0=? AND T1.CREDITACCOUNTID+0=?)\n"
                                "     OR (T1.DEBITACCOUNTID+0=? AND T1.CREDITACCOUNTID+0=?))),0)\n"
                                "FROM TRANSACT T\n"
                                "WHERE T.FILERID=?\n"
                                "AND T.TRANSID=?\n"
                                "AND (T.DEBITACCOUNTID+0=? AND T.CREDITACCOUNTID+0=?)"));
    q.addBindValue(leaveOut);
    for (const TAccountPair &settler : kind.settlers) {
        q.addBindValue(settler.debit);
        q.addBindValue(settler.credit);
    }
    q.addBindValue(filer);
    q.addBindValue(itemTransId);
    q.addBindValue(kind.item.debit);
    q.addBindValue(kind.item.credit);
    DbExec(q);
    TItemFigures figures;
    if (!q.next())
        return figures;
    figures.found = true;
    figures.amount = Money::fromDouble(q.value(0).toDouble());
    figures.settled = Money::fromDouble(q.value(1).toDouble());
    return figures;
}

// Why `after`, written in place of `before` (none for a new row), would leave more
// settled against a bill, a debt or an in-kind contribution than its amount; empty when
// it may be written. The books are read as they are, inside the caller's transaction;
// the edited row's own stored amount counts as not yet settled. An edit that keeps or
// lowers what a row settles, or keeps or raises an item, is never refused.
QString settlementRefusal(TPosting &dm, const std::optional<TTransactionRow> &before,
                          const TTransactionRow &after)
{
    const bool samePair = before && before->Pair() == after.Pair();
    if (const TSettledKind *kind = kindOfSettler(after.Pair())) {
        if (after.MasterTransID == 0 || after.MasterTransID == after.TransID)
            return {}; // settles nothing
        if (samePair && before->MasterTransID == after.MasterTransID &&
            after.Amount <= before->Amount)
            return {};
        const TItemFigures item = readItemFigures(dm.tlvdb(), dm.OptData().GetLastOrg(), *kind,
                                                  after.MasterTransID, after.TransID);
        const Money open = item.found ? item.open() : Money();
        if (after.Amount <= open)
            return {};
        if (!kind->inKind)
            return QString::fromLatin1(PayMoreRefusal);
        return QStringLiteral("%1 of this %2 in-kind contribution has already been used.\n"
                              "Enter at most %3.")
            .arg(item.settled.format(), item.amount.format(), std::max(open, Money()).format());
    }
    if (const TSettledKind *kind = kindOfItem(after.Pair())) {
        if (!samePair || after.Amount >= before->Amount)
            return {};
        const TItemFigures item =
            readItemFigures(dm.tlvdb(), dm.OptData().GetLastOrg(), *kind, after.TransID);
        if (after.Amount >= item.settled)
            return {};
        if (kind->inKind)
            return QStringLiteral("%1 of this in-kind contribution has already been used.\n"
                                  "Enter at least %1, or delete its expenditures first.")
                .arg(item.settled.format());
        return QStringLiteral("%1 of this %2 has already been paid.\n"
                              "Enter at least %1, or delete its payments first.")
            .arg(item.settled.format(), QLatin1String(kind->word));
    }
    return {};
}

// Tells a refusal of the settling checks, once the transaction that found it has ended.
TResult refuseSettlement(TDbTransaction &scope, const QString &text)
{
    scope.Rollback(); // nothing is written; the message waits with no transaction open
    MessageDlg(text, TMsgKind::Plain, TMsgButton::Ok);
    return TResult::refused(text);
}

} // namespace

// ---- reading -----------------------------------------------------------------------

std::optional<TTransactionRow> TPosting::ReadTransaction(int transId) const
{
    QSqlQuery q(m_db);
    DbPrepare(q, QStringLiteral("SELECT * FROM TRANSACT\nWHERE FILERID=?\nAND TRANSID=?"));
    q.addBindValue(m_opt->GetLastOrg());
    q.addBindValue(transId);
    DbExec(q);
    if (!q.next())
        return std::nullopt;
    return rowFromRecord(q.record());
}

Money TPosting::GetBillBalance(int billTransId) const
{
    const TItemFigures bill =
        readItemFigures(m_db, m_opt->GetLastOrg(), *kindOfItem(TPair::Bill), billTransId);
    return bill.found ? bill.open() : Money();
}

Money TPosting::GetDebtBalance(int debtTransId) const
{
    const TItemFigures debt = readItemFigures(m_db, m_opt->GetLastOrg(),
                                              *kindOfItem(TPair::TransferredDebt), debtTransId);
    return debt.found ? debt.open() : Money();
}

// ---- paid flags --------------------------------------------------------------------

void TPosting::SetBillPaid(int transId, bool paid)
{
    TDbTransaction scope(m_db);
    const bool own = scope.Owner();
    setPaid(*this, transId, paid);
    scope.Commit();
    // Inside a larger change, that change refreshes once it is stored.
    if (own)
        RefreshOpenWindows(TDataChanges::NotedOnly());
}

void TPosting::SetDebtPaid(int transId, bool paid)
{
    SetBillPaid(transId, paid);
}

void TPosting::UpdateBillPaid(int transId)
{
    TDbTransaction scope(m_db);
    const std::optional<TTransactionRow> row = ReadTransaction(transId);
    const TSettledItem item = row ? SettledItemOf(*row) : TSettledItem();
    if (item.kind == TSettledItem::TKind::None)
        return;
    recomputePaid(*this, item);
    scope.Commit();
    RefreshOpenWindows(TDataChanges::NotedOnly());
}

// ---- posting -----------------------------------------------------------------------

TResultOf<int> TPosting::PostTransaction(int nameId, int debitAccountId, const QDateTime &transDate,
                                         int creditAccountId, Money amount, int masterTransId,
                                         const QString &memo, const QString &refNo)
{
    const QString filer = m_opt->GetLastOrg();
    if (!amount.isPositive() || filer.isEmpty())
        return TWriteResult::Refused;
    int transId = 0;
    try {
        TDbTransaction scope(m_db);
        const QDateTime now = QDateTime::currentDateTime();
        TTransactionRow row;
        row.FilerID = filer;
        row.TransTS = now;
        row.TransDate = transDate;
        row.NameID = nameId;
        row.DebitAccountID = debitAccountId;
        row.CreditAccountID = creditAccountId;
        row.Amount = amount;
        row.TransMemo = memo;
        row.MasterTransID = masterTransId;
        // A vendor credit, like a payment, takes no more than the bill's open balance; a
        // use no more than what is left of its in-kind contribution.
        const QString refusal = settlementRefusal(*this, std::nullopt, row);
        if (!refusal.isEmpty())
            return refuseSettlement(scope, refusal);
        transId = GetNextID(TIdKind::TransId);
        row.TransID = transId;
        if (masterTransId == 0)
            row.MasterTransID = transId;
        row.RefNo = refNo;
        row.Deleted = QStringLiteral("F");
        row.ModifiedDate = now;
        row.ModifiedUser = UserStamp;
        insertRow(*this, row);
        // A new bill or debt keeps its flag empty; what settles one sets it.
        if (row.MasterTransID != row.TransID)
            recomputePaid(*this, SettledItemOf(row));
        scope.Commit();
    } catch (const TDbError &e) {
        showError(QStringLiteral("Error adding transaction."), e);
        return {TWriteResult::Failed, transId};
    }
    RefreshOpenWindows(TDataChanges::NotedOnly());
    return {TWriteResult::Done, transId};
}

TWriteResult TPosting::ApplyTransaction(TTransactionEdit &dataSet)
{
    if (!dataSet.Modified())
        return TWriteResult::Done;
    TTransactionRow &row = dataSet.row;
    if (!row.Amount.isPositive())
        return TWriteResult::Refused;
    const bool inserting = dataSet.State() == TTransactionEdit::TState::Insert;
    if (inserting && row.FilerID.isEmpty())
        row.FilerID = m_opt->GetLastOrg();
    if (row.FilerID.isEmpty())
        return TWriteResult::Refused;
    row.ModifiedDate = QDateTime::currentDateTime();
    row.ModifiedUser = UserStamp;
    row.Deleted = QStringLiteral("F");
    // A number taken here is given back when the row is not stored, so that a second
    // try takes the number of that moment and links to it.
    const bool ownNumber = inserting && row.TransID == 0;
    const bool ownLink = row.MasterTransID == 0;
    try {
        TDbTransaction scope(m_db);
        // Nothing settles more than a bill, a debt or an in-kind contribution holds.
        const QString refusal = settlementRefusal(
            *this, inserting ? std::nullopt : ReadTransaction(dataSet.Stored().TransID), row);
        if (!refusal.isEmpty())
            return refuseSettlement(scope, refusal);
        if (ownNumber)
            row.TransID = GetNextID(TIdKind::TransId);
        if (ownLink)
            row.MasterTransID = row.TransID;
        if (inserting) {
            if (!row.TransTS.isValid())
                row.TransTS = row.ModifiedDate;
            insertRow(*this, row);
            if (row.MasterTransID != row.TransID)
                recomputePaid(*this, SettledItemOf(row));
        } else {
            updateRow(*this, dataSet.Stored(), row);
            // An edit may change a bill's amount or a payment's, or move a payment
            // from one item to another: both items get their flag again.
            const TSettledItem before = SettledItemOf(dataSet.Stored());
            if (!(before == SettledItemOf(row)))
                recomputePaid(*this, before);
            recomputePaid(*this, SettledItemOf(row));
        }
        scope.Commit();
    } catch (const TDbError &e) {
        if (ownNumber)
            row.TransID = 0;
        if (ownLink)
            row.MasterTransID = 0;
        showError(QStringLiteral("Error posting transaction !"), e);
        return TWriteResult::Failed;
    }
    dataSet.Posted();
    PlaySaveSound();
    RefreshOpenWindows(TDataChanges::NotedOnly());
    return TWriteResult::Done;
}

TResultOf<int> TPosting::SaveTransaction(TTransactionEdit &dataSet, int debitAccountId,
                                         int creditAccountId)
{
    switch (dataSet.State()) {
    case TTransactionEdit::TState::Insert: {
        TTransactionRow &row = dataSet.row;
        row.FilerID = m_opt->GetLastOrg();
        if (row.FilerID.isEmpty() || !row.Amount.isPositive())
            return TWriteResult::Refused;
        row.DebitAccountID = debitAccountId;
        row.CreditAccountID = creditAccountId;
        // The number is taken in the transaction that stores the row (one transaction,
        // and no other writer between the number and the row), and given back when
        // the row is not stored.
        row.TransID = 0;
        row.TransTS = QDateTime::currentDateTime();
        const TWriteResult result = ApplyTransaction(dataSet);
        return {result, row.TransID};
    }
    case TTransactionEdit::TState::Edit:
        if (dataSet.Modified())
            return {ApplyTransaction(dataSet), dataSet.row.TransID};
        break;
    case TTransactionEdit::TState::Browse:
        break;
    }
    return TWriteResult::Refused;
}

// ---- settling ----------------------------------------------------------------------

namespace {

// What tells a bill payment from a debt payment.
struct TPaymentKind
{
    TAccountPair pair;
    Money (TPosting::*balance)(int) const;
    const char *logText;   // logged with the database's message, when set
    const char *errorText; // shown with the database's message
};

const TPaymentKind BillPaymentKind{TPair::BillPayment, &TPosting::GetBillBalance,
                                   "Error adding bill payment transaction. ",
                                   "Error adding bill paymenent transaction."};
const TPaymentKind DebtPaymentKind{TPair::DebtPayment, &TPosting::GetDebtBalance, nullptr,
                                   "Error adding transaction."};

// A payment of the item and the item's paid flag, in one transaction.
TResultOf<int> postPayment(TPosting &dm, const TPaymentKind &kind, int itemTransId, int nameId,
                           const QDateTime &transDate, Money amount, const QString &memo,
                           const QString &refNo)
{
    const QString filer = dm.OptData().GetLastOrg();
    if (!amount.isPositive() || filer.isEmpty())
        return TWriteResult::Refused;
    int transId = 0;
    try {
        TDbTransaction scope(dm.tlvdb());
        const Money balance = (dm.*kind.balance)(itemTransId);
        if (balance < amount)
            return refuseSettlement(scope, QString::fromLatin1(PayMoreRefusal));
        transId = dm.GetNextID(TIdKind::TransId);
        const QDateTime now = QDateTime::currentDateTime();
        TTransactionRow row;
        row.FilerID = filer;
        row.TransTS = now;
        row.TransID = transId;
        row.TransDate = transDate;
        row.NameID = nameId;
        row.DebitAccountID = kind.pair.debit;
        row.CreditAccountID = kind.pair.credit;
        row.Amount = amount;
        row.TransMemo = memo;
        row.MasterTransID = itemTransId;
        row.RefNo = refNo;
        row.ModifiedDate = now;
        row.ModifiedUser = UserStamp;
        insertRow(dm, row);
        setPaid(dm, itemTransId, amount == balance);
        scope.Commit();
    } catch (const TDbError &e) {
        if (kind.logText)
            dm.WriteLog(QString::fromLatin1(kind.logText) + e.message());
        showError(QString::fromLatin1(kind.errorText), e);
        return {TWriteResult::Failed, transId};
    }
    dm.RefreshOpenWindows(TDataChanges::NotedOnly());
    return {TWriteResult::Done, transId};
}

} // namespace

TResultOf<int> TPosting::PostBillPayment(int billTransId, int nameId, const QDateTime &transDate,
                                         Money amount, const QString &memo, const QString &refNo)
{
    return postPayment(*this, BillPaymentKind, billTransId, nameId, transDate, amount, memo, refNo);
}

TResultOf<int> TPosting::PostDebtPayment(int debtTransId, int nameId, const QDateTime &transDate,
                                         Money amount, const QString &memo, const QString &refNo)
{
    return postPayment(*this, DebtPaymentKind, debtTransId, nameId, transDate, amount, memo, refNo);
}

// ---- deleting ----------------------------------------------------------------------

namespace {

// Deletes the committee's row; false when there was none.
bool deleteRow(TPosting &dm, int transId)
{
    QSqlQuery q(dm.tlvdb());
    DbPrepare(q, QStringLiteral("DELETE FROM TRANSACT\nWHERE FILERID=?\nAND TRANSID=?"));
    q.addBindValue(dm.OptData().GetLastOrg());
    q.addBindValue(transId);
    DbExec(q);
    dm.NoteTransactionWritten(transId);
    return q.numRowsAffected() > 0;
}

// Rows of the committee that point to this one (settle it).
int countLinkedRows(TPosting &dm, int transId)
{
    QSqlQuery q(dm.tlvdb());
    DbPrepare(q, QStringLiteral("select count(*) from Transact\n where Filerid = ?\n"
                                "   and MasterTransid <> TransId\n   and MasterTransid = ?"));
    q.addBindValue(dm.OptData().GetLastOrg());
    q.addBindValue(transId);
    DbExec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

} // namespace

TWriteResult TPosting::DeleteTransaction(int transId)
{
    if (m_opt->GetLastOrg().isEmpty())
        return TWriteResult::Refused;
    enum class TOutcome { Deleted, Linked, Missing, Failed } outcome = TOutcome::Failed;
    try {
        TDbTransaction scope(m_db);
        if (countLinkedRows(*this, transId) > 0) {
            outcome = TOutcome::Linked;
        } else {
            const std::optional<TTransactionRow> row = ReadTransaction(transId);
            if (!row || !deleteRow(*this, transId)) {
                outcome = TOutcome::Missing;
            } else {
                // A payment or vendor credit no longer counts against its bill or debt.
                const TSettledItem item = SettledItemOf(*row);
                if (item.transId != row->TransID)
                    recomputePaid(*this, item);
                scope.Commit();
                outcome = TOutcome::Deleted;
            }
        }
    } catch (const TDbError &e) {
        // told without the database's text; the log has the engine's own words
        WriteLog(QStringLiteral("Error deleting transaction. ") + e.EngineText());
        showError(QStringLiteral("Error deleting transaction !"));
        outcome = TOutcome::Failed;
    }
    switch (outcome) {
    case TOutcome::Linked:
        showError(lineFeed(QStringLiteral("Transaction linked to another transaction."),
                           QStringLiteral("Delete linked transaction first !")));
        return TWriteResult::Refused;
    case TOutcome::Missing:
        return TWriteResult::Refused;
    case TOutcome::Deleted:
    case TOutcome::Failed:
        break;
    }
    MarkDataChanged();
    PlayConfirmSound();
    RefreshOpenWindows(TDataChanges::NotedOnly());
    return outcome == TOutcome::Deleted ? TWriteResult::Done : TWriteResult::Failed;
}

namespace {

// Deletes a payment of the given pair and recomputes the paid flag of what it paid.
TWriteResult deletePayment(TPosting &dm, int transId, const TAccountPair &pair)
{
    if (dm.OptData().GetLastOrg().isEmpty())
        return TWriteResult::Refused;
    try {
        TDbTransaction scope(dm.tlvdb());
        const std::optional<TTransactionRow> row = dm.ReadTransaction(transId);
        if (!row || row->Pair() != pair)
            return TWriteResult::Refused;
        if (!deleteRow(dm, transId))
            return TWriteResult::Refused;
        recomputePaid(dm, SettledItemOf(*row));
        scope.Commit();
    } catch (const TDbError &e) {
        dm.WriteLog(QStringLiteral("Error deleting transaction. ") + e.message());
        showError(QStringLiteral("Error deleting transaction !"), e);
        return TWriteResult::Failed;
    }
    dm.PlayConfirmSound();
    dm.RefreshOpenWindows(TDataChanges::NotedOnly());
    return TWriteResult::Done;
}

} // namespace

TWriteResult TPosting::DeleteBillPayment(int transId)
{
    return deletePayment(*this, transId, TPair::BillPayment);
}

TWriteResult TPosting::DeleteDebtPayment(int transId)
{
    return deletePayment(*this, transId, TPair::DebtPayment);
}

// ---- in-kind contributions ---------------------------------------------------------

Money TPosting::GetInKindExpended(int contributionTransId) const
{
    QSqlQuery q(m_db);
    DbPrepare(q, QStringLiteral("SELECT ROUND(SUM(AMOUNT), 4)\nFROM TRANSACT\nWHERE FILERID=?\n"
                                "AND MASTERTRANSID=?\nAND TRANSID<>MASTERTRANSID\n"
                                "AND (DEBITACCOUNTID+0=100 AND CREDITACCOUNTID+0=510)"));
    q.addBindValue(m_opt->GetLastOrg());
    q.addBindValue(contributionTransId);
    DbExec(q);
    if (q.next() && !q.value(0).isNull())
        return Money::fromDouble(q.value(0).toDouble());
    return Money();
}

namespace {
// The uses (100 -> 510) linked to an in-kind contribution follow its edited name; a use
// dated as the contribution was (recorded with it, "Expended Immediately") follows its
// date as well. Runs inside the caller's transaction.
void followInKindUses(TPosting &dm, const TTransactionRow &before, const TTransactionRow &after,
                      const QDateTime &now)
{
    const bool nameMoved = after.NameID != before.NameID;
    const bool dateMoved = after.TransDate.date() != before.TransDate.date();
    if (!nameMoved && !dateMoved)
        return;
    QList<int> uses;
    {
        QSqlQuery q(dm.tlvdb());
        DbPrepare(q, QStringLiteral("SELECT TRANSID\nFROM TRANSACT\nWHERE FILERID=?\n"
                                    "AND MASTERTRANSID=?\nAND TRANSID<>MASTERTRANSID\n"
                                    "AND (DEBITACCOUNTID+0=100 AND CREDITACCOUNTID+0=510)"));
        q.addBindValue(before.FilerID);
        q.addBindValue(before.TransID);
        DbExec(q);
        while (q.next())
            uses.append(q.value(0).toInt());
    }
    for (const int id : uses) {
        const std::optional<TTransactionRow> stored = dm.ReadTransaction(id);
        if (!stored)
            continue;
        TTransactionRow use = *stored;
        use.NameID = after.NameID;
        if (stored->TransDate.date() == before.TransDate.date())
            use.TransDate = after.TransDate;
        if (use.NameID == stored->NameID && use.TransDate == stored->TransDate)
            continue;
        use.ModifiedDate = now;
        use.ModifiedUser = UserStamp;
        updateRow(dm, *stored, use);
    }
}

// A use (100 -> 510) linked to an in-kind contribution.
struct TInKindUse
{
    int transId = 0;
    Money amount;
    bool own = false; // recorded with the contribution ("Expended Immediately", a raise)
};

// The uses linked to a stored in-kind contribution, the oldest first. A use dated as the
// contribution is one the program recorded with it; a use of another day was recorded by
// hand. Runs inside the caller's transaction.
QList<TInKindUse> readInKindUses(TPosting &dm, const TTransactionRow &contribution)
{
    QList<TInKindUse> uses;
    QSqlQuery q(dm.tlvdb());
    DbPrepare(q,
              QStringLiteral("SELECT TRANSID, AMOUNT, TRANSDATE\nFROM TRANSACT\nWHERE FILERID=?\n"
                             "AND MASTERTRANSID=?\nAND TRANSID<>MASTERTRANSID\n"
                             "AND (DEBITACCOUNTID+0=100 AND CREDITACCOUNTID+0=510)\n"
                             "ORDER BY TRANSID"));
    q.addBindValue(contribution.FilerID);
    q.addBindValue(contribution.TransID);
    DbExec(q);
    while (q.next()) {
        const QVariant date = q.value(2);
        uses.append({q.value(0).toInt(), Money::fromDouble(q.value(1).toDouble()),
                     !date.isNull() && date.toDateTime().date() == contribution.TransDate.date()});
    }
    return uses;
}

// Lowers the uses the program recorded with an in-kind contribution by `excess` (what the
// linked uses go beyond its new amount), the latest first: a use the excess covers is
// deleted, the next one lowered. Runs inside the caller's transaction; the caller has made
// sure that the program's uses reach the excess.
void lowerOwnInKindUses(TPosting &dm, const QList<TInKindUse> &uses, Money excess,
                        const QDateTime &now)
{
    for (auto it = uses.crbegin(); it != uses.crend() && excess.isPositive(); ++it) {
        if (!it->own)
            continue;
        if (it->amount <= excess) {
            if (!deleteRow(dm, it->transId))
                throw TDbError(QStringLiteral("Record not found or changed by another user"));
            excess -= it->amount;
            continue;
        }
        const std::optional<TTransactionRow> stored = dm.ReadTransaction(it->transId);
        if (!stored)
            throw TDbError(QStringLiteral("Record not found or changed by another user"));
        TTransactionRow use = *stored;
        use.Amount = it->amount - excess;
        use.ModifiedDate = now;
        use.ModifiedUser = UserStamp;
        updateRow(dm, *stored, use);
        excess = Money();
    }
}
} // namespace

TResultOf<int> TPosting::SaveInKindContribution(TTransactionEdit &dataSet, bool expend)
{
    const QString filer = m_opt->GetLastOrg();
    const TTransactionEdit::TState state = dataSet.State();
    TTransactionRow &row = dataSet.row;
    if (state == TTransactionEdit::TState::Browse || filer.isEmpty() || !row.Amount.isPositive())
        return TWriteResult::Refused;
    const bool inserting = state == TTransactionEdit::TState::Insert;
    const bool write = dataSet.Modified();
    const TTransactionRow typed = row;
    bool wrote = false;
    try {
        TDbTransaction scope(m_db);
        const QDateTime now = QDateTime::currentDateTime();
        // what the linked uses hold: none for a new contribution
        Money expended;
        if (!inserting) {
            // The linked uses follow the contribution down: the program's own take the
            // decrease; the uses recorded by hand are never changed here.
            const QList<TInKindUse> uses = readInKindUses(*this, dataSet.Stored());
            Money own;
            for (const TInKindUse &use : uses) {
                expended += use.amount;
                if (use.own)
                    own += use.amount;
            }
            const Money excess = expended - row.Amount;
            if (excess > own) {
                scope.Rollback(); // nothing is written; the message waits with no transaction open
                const QString text =
                    QStringLiteral("%1 of this in-kind contribution has already been used.\n"
                                   "Enter at least %1, or delete its expenditures first.")
                        .arg((expended - own).format());
                MessageDlg(text, TMsgKind::Plain, TMsgButton::Ok);
                return TResult::refused(text);
            }
            if (excess.isPositive()) {
                lowerOwnInKindUses(*this, uses, excess, now);
                expended = row.Amount;
                wrote = true;
            }
        }
        if (inserting) {
            row.FilerID = filer;
            row.DebitAccountID = TAccount::InKindReceived;
            row.CreditAccountID = TAccount::Bank;
            row.TransID = GetNextID(TIdKind::TransId);
            row.TransTS = now;
            row.MasterTransID = row.TransID;
        }
        if (write) {
            row.ModifiedDate = now;
            row.ModifiedUser = UserStamp;
            row.Deleted = QStringLiteral("F");
            if (inserting)
                insertRow(*this, row);
            else {
                updateRow(*this, dataSet.Stored(), row);
                followInKindUses(*this, dataSet.Stored(), row, now);
            }
            wrote = true;
        }
        const Money use = row.Amount - expended;
        if (expend && use.isPositive()) {
            TTransactionRow spent;
            spent.FilerID = filer;
            spent.TransID = GetNextID(TIdKind::TransId);
            spent.TransTS = now;
            spent.TransDate = row.TransDate;
            spent.NameID = row.NameID;
            spent.DebitAccountID = TAccount::Bank;
            spent.CreditAccountID = TAccount::InKindExpended;
            spent.Amount = use;
            spent.TransMemo = row.TransMemo;
            spent.MasterTransID = row.TransID;
            spent.Deleted = QStringLiteral("F");
            spent.ModifiedDate = now;
            spent.ModifiedUser = UserStamp;
            insertRow(*this, spent);
            wrote = true;
        }
        scope.Commit();
    } catch (const TDbError &e) {
        row = typed;
        showError(QStringLiteral("Error posting transaction !"), e);
        return TWriteResult::Failed;
    }
    const int transId = row.TransID;
    dataSet.Posted();
    if (!wrote)
        return TResultOf<int>::done(transId, TResult::TWritten::Nothing);
    PlaySaveSound();
    RefreshOpenWindows(TDataChanges::NotedOnly());
    return TResultOf<int>::done(transId, inserting ? TResult::TWritten::Inserted
                                                   : TResult::TWritten::Changed);
}

// ---- the general transaction window ----------------------------------------------------

TWriteResult TPosting::WriteGeneralTransaction(const TTransactionRow &row)
{
    const QString filer = m_opt->GetLastOrg();
    if (filer.isEmpty() || !row.Amount.isPositive())
        return TWriteResult::Refused;
    try {
        TDbTransaction scope(m_db);
        // The amount typed is held to what the row settles, or to what settles it.
        if (const std::optional<TTransactionRow> stored = ReadTransaction(row.TransID)) {
            TTransactionRow after = *stored;
            after.Amount = row.Amount;
            const QString refusal = settlementRefusal(*this, stored, after);
            if (!refusal.isEmpty())
                return refuseSettlement(scope, refusal);
        }
        const QList<QPair<QString, QVariant>> all = row.ColumnValues();
        static const QStringList editable = {QStringLiteral("TRANSDATE"),
                                             QStringLiteral("NAMEID"),
                                             QStringLiteral("AMOUNT"),
                                             QStringLiteral("REFNO"),
                                             QStringLiteral("TRANSMEMO"),
                                             QStringLiteral("BENEFIT"),
                                             QStringLiteral("RECEIPTNO"),
                                             QStringLiteral("EVENTCODE"),
                                             QStringLiteral("CECSOLICITORNAMEID")};
        TRowWriter::TColumnValues sets;
        for (const auto &cv : all)
            if (editable.contains(cv.first))
                sets.append({cv.first, checkedValue(cv.first, cv.second)});
        sets.append({QStringLiteral("MODIFIED_DATE"), QDateTime::currentDateTime()});
        sets.append({QStringLiteral("MODIFIED_USER"), UserStamp});
        TRowWriter writer(m_db, QStringLiteral("TRANSACT"),
                          {QStringLiteral("FILERID"), QStringLiteral("TRANSID")});
        if (writer.Update(sets, {filer, row.TransID}) == 0)
            return TWriteResult::Refused;
        NoteTransactionWritten(row.TransID);
        scope.Commit();
    } catch (const TDbError &e) {
        showError(QStringLiteral("Error posting transaction !"), e);
        return TWriteResult::Failed;
    }
    PlayConfirmSound();
    RefreshOpenWindows(TDataChanges::NotedOnly());
    return TWriteResult::Done;
}
