/*
 * Carries one typed transaction from opening to saving, without drawing a window itself. Prepare
 * must run first: it loads the name lists, applies the type's configuration and puts cdsTrans into
 * insert or edit state. The setters then write into cdsTrans.row and raise two flags: m_assigned
 * lets Ok and Next decide between saving and abandoning, and m_changed lets ConfirmClose decide
 * whether to ask. SaveEntry runs the checks, stops at the first refusal with m_problem naming the
 * box, and otherwise hands the row to the posting object. In new mode a successful save
 * immediately sets up the following entry.
 */
#include "TypedEntryController.h"

#include "Calendar.h"
#include "DateUtil.h"
#include "DbTransaction.h"
#include "EntryLists.h"
#include "Limits.h"
#include "Lookups.h"
#include "OptData.h"
#include "RecordSet.h"
#include "TextCheck.h"
#include "TypeCodes.h"
#include "UserInteraction.h"

namespace {

// "$0.00": a dollar sign, no thousands separators, two decimals.
QString plainDollars(Money amount)
{
    // The sign goes before the dollar sign, so -12.5 reads "-$12.50" and not "$-12.50".
    const QString plain = amount.toPlainString();
    return plain.startsWith(QLatin1Char('-')) ? QStringLiteral("-$") + plain.mid(1)
                                              : QStringLiteral("$") + plain;
}

QDateTime dateTimeOf(const QDate &date)
{
    // An invalid date becomes a null QDateTime, which lets a cleared date box reach the row; a
    // valid one is stored as the start of its day.
    return date.isValid() ? TlvDate::startOf(date) : QDateTime();
}

// The one-line texts of the entry, with the labels their refusal names.
struct TTextField
{
    // A pointer to member lets CheckTexts read and write back each text through one loop.
    QString TTransactionRow::*member;
    const char *label;
    int width;
    TEntryField field;
};

// CheckTexts goes through these in order, so when several texts are bad the earliest one here is
// reported.
const TTextField TextFields[] = {
    {&TTransactionRow::RefNo, "Check #", 10, TEntryField::RefNo},
    {&TTransactionRow::TransMemo, "Memo", 255, TEntryField::Memo},
    {&TTransactionRow::ReceiptNo, "Receipt #", 10, TEntryField::ReceiptNo},
    {&TTransactionRow::DepositBatch, "Batch #", 10, TEntryField::DepositBatch},
    {&TTransactionRow::EventCode, "Event", 10, TEntryField::EventCode},
};

} // namespace

TTypedEntryController::TTypedEntryController(const TEntryParts &parts,
                                             const TTransactionRequest &request)
    : m_parts(parts), m_request(request), m_names(std::make_unique<TRecordSet>()),
      m_otherNames(std::make_unique<TRecordSet>())
{}

// Defaulted here and not in the class, because destroying the record sets through unique_ptr needs
// their complete type.
TTypedEntryController::~TTypedEntryController() = default;

const TTransTypeInfo &TTypedEntryController::Info() const
{
    // A type of 34 or more reads the TransTypeOther entry, so the index never runs past the table.
    return TransTypeTable()[m_request.TransType < TransTypeCount ? m_request.TransType
                                                                 : TransTypeOther];
}

void TTypedEntryController::SetNameTypes(const QList<int> &types)
{
    m_nameTypes = types;
}

void TTypedEntryController::FilterNames(TRecordSet &set, const QList<int> &types)
{
    // AllNameTypes is dropped from the list, so {AllNameTypes} and an empty list both end as no
    // filter at all, while {5} keeps only names of type 5.
    QList<int> wanted;
    for (int t : types)
        if (t != AllNameTypes)
            wanted << t;
    if (wanted.isEmpty()) {
        set.ClearFilter();
        return;
    }
    // The wanted types are captured by copy because the record set keeps the filter after this
    // function returns.
    set.SetFilter([wanted](const TRecordSet &s, int source) {
        return wanted.contains(s.SourceValue(source, QStringLiteral("NAMETYPEID")).toInt());
    });
}

// Turns the type's table entry into list filters and the account pair that SaveEntry later passes
// on. An unconfigured type leaves the filters and accounts untouched.
void TTypedEntryController::ConfigureForType()
{
    const TTransTypeInfo &info = Info();
    if (!info.Configured())
        return;
    if (info.nameType == NoNameTypes)
        SetNameTypes({});
    else
        SetNameTypes({info.nameType});
    FilterNames(*m_names, m_nameTypes);
    // LeaveNameBox offers new candidates with this same type 5, so a name added from the candidate
    // box passes the filter.
    if (info.boxes & BoxIndependent)
        FilterNames(*m_otherNames, {5});
    m_debit = info.accounts.debit;
    m_credit = info.accounts.credit;
}

// Everything that can refuse comes before the lists are opened and cdsTrans is touched, so a
// refusal leaves no half-prepared entry. Each refusal is both shown to the user and returned as
// text.
TResult TTypedEntryController::Prepare()
{
    if (!IsEnterableTransType(m_request.TransType)) {
        const QString text = QStringLiteral("This transaction type cannot be entered.");
        MessageDlg(text, TMsgKind::Information, TMsgButton::Ok);
        return TResult::refused(text);
    }
    const QString filer = m_parts.posting.OptData().GetLastOrg();
    if (filer.isEmpty() || !m_parts.posting.tlvdb().isOpen()) {
        const QString text = QStringLiteral("No committee is open.");
        MessageDlg(text, TMsgKind::Information, TMsgButton::Ok);
        return TResult::refused(text);
    }
    std::optional<TTransactionRow> stored;
    if (!NewMode()) {
        // Read before the lists are set up, because a missing row ends the preparation.
        stored = m_parts.posting.ReadTransaction(m_request.TransID);
        if (!stored) {
            const QString text = QStringLiteral("Transaction %1 is not a transaction of the open "
                                                "committee.")
                                     .arg(m_request.TransID);
            MessageDlg(text, TMsgKind::Information, TMsgButton::Ok);
            return TResult::refused(text);
        }
    }
    EntryLists::SetupNames(*m_names, m_parts.posting.tlvdb(), filer);
    EntryLists::SetupNames(*m_otherNames, m_parts.posting.tlvdb(), filer);
    // The filters need the set-up lists, and they are in place before the lists are opened.
    ConfigureForType();
    m_names->Open();
    m_otherNames->Open();
    if (NewMode()) {
        cdsTrans.Insert();
        // A new entry has no stored amount to take off in the limit check.
        m_storedAmount = Money();
        m_expend = true;
    } else {
        cdsTrans.Edit(*stored);
        // Remembered because the user will overwrite the amount in the row, and LimitAmount needs
        // the earlier figure. For the expended mark below, a stored 500 with 500 of linked uses
        // starts on, and with 200 of them it starts off.
        m_storedAmount = stored->Amount;
        // Expended only when its linked uses already reach it: saving a corrected memo
        // must not record a use nobody asked for.
        m_expend = m_request.TransType == TransTypeInKindContribution &&
                   m_parts.posting.GetInKindExpended(stored->TransID) >= stored->Amount;
    }
    m_changed = false;
    m_assigned = false;
    return TResult::done(TResult::TWritten::Nothing);
}

// ---- the user's changes --------------------------------------------------------------

void TTypedEntryController::assigned()
{
    // Called by each setter, even when the new value equals the old one. The flags part ways
    // later: StartNextEntry leaves m_assigned set but m_changed clear.
    m_assigned = true;
    m_changed = true;
}

void TTypedEntryController::SetNameID(int nameId)
{
    cdsTrans.row.NameID = nameId;
    assigned();
}

void TTypedEntryController::SetTransDate(const QDate &date)
{
    cdsTrans.row.TransDate = dateTimeOf(date);
    assigned();
}

void TTypedEntryController::SetAmount(Money amount)
{
    cdsTrans.row.Amount = amount;
    assigned();
}

void TTypedEntryController::ClearAmount()
{
    SetAmount(Money());
}

void TTypedEntryController::SetMemo(const QString &text)
{
    cdsTrans.row.TransMemo = text;
    assigned();
}

void TTypedEntryController::SetRefNo(const QString &text)
{
    cdsTrans.row.RefNo = text;
    assigned();
}

void TTypedEntryController::SetReceiptNo(const QString &text)
{
    cdsTrans.row.ReceiptNo = text;
    assigned();
}

void TTypedEntryController::SetDepositBatch(const QString &text)
{
    cdsTrans.row.DepositBatch = text;
    assigned();
}

void TTypedEntryController::SetEventCode(const QString &text)
{
    cdsTrans.row.EventCode = text;
    assigned();
}

void TTypedEntryController::SetEventDate(const QDate &date)
{
    cdsTrans.row.EventDate = dateTimeOf(date);
    assigned();
}

void TTypedEntryController::SetBenefit(const QString &code)
{
    cdsTrans.row.Benefit = code;
    assigned();
}

void TTypedEntryController::SetCandidateID(int nameId)
{
    // Zero or a negative id means no candidate and is held as an empty optional, not as the number
    // 0.
    cdsTrans.row.CandidateID = nameId > 0 ? std::optional<int>(nameId) : std::nullopt;
    assigned();
}

void TTypedEntryController::SetExpendImmediately(bool on)
{
    // Setting the mark to the state it already has does not count as a change, so it cannot cause
    // the question on closing.
    if (m_expend == on)
        return;
    m_expend = on;
    assigned();
}

// ---- names ---------------------------------------------------------------------------

QString TTypedEntryController::NameOf(int nameId) const
{
    // Searches m_otherNames because that list is narrowed only for types with BoxIndependent;
    // otherwise it holds the names of every type. An unknown id gives an empty string.
    const int record = m_otherNames->Find({QStringLiteral("NAMEID")}, {nameId});
    return record < 0 ? QString() : m_otherNames->Value(record, QStringLiteral("NAME")).toString();
}

int TTypedEntryController::FindName(const QString &text, bool candidate) const
{
    const TRecordSet &set = candidate ? *m_otherNames : *m_names;
    // Only the typed text is trimmed, and case is ignored. With duplicate names the first record
    // in list order wins; -1 means no match among the names the filter lets through.
    const QString wanted = text.trimmed();
    const int nameField = set.FieldIndex(QStringLiteral("NAME"));
    const int idField = set.FieldIndex(QStringLiteral("NAMEID"));
    for (int r = 0; r < set.RecordCount(); ++r)
        if (set.Value(r, nameField).toString().compare(wanted, Qt::CaseInsensitive) == 0)
            return set.Value(r, idField).toInt();
    return -1;
}

void TTypedEntryController::PickName(int nameId, bool candidate)
{
    if (candidate)
        SetCandidateID(nameId);
    else
        SetNameID(nameId);
}

// Resolves typed text to a name id when the user leaves the box. Empty text clears the name, a
// listed name is taken, and an unknown one is offered for adding; a declined offer clears the name
// as well. The id returned is also written to the row, except when cancelling.
int TTypedEntryController::LeaveNameBox(const QString &input, bool toCancel, bool candidate)
{
    const QString text = input.trimmed();
    const auto take = [&](int nameId) {
        if (candidate)
            SetCandidateID(nameId);
        else
            SetNameID(nameId);
        return nameId;
    };
    if (text.isEmpty())
        return take(0);
    const int known = FindName(text, candidate);
    if (known >= 0)
        return take(known);
    // On the way to Cancel an unknown text must not raise the offer to add it; the row keeps its
    // earlier name although 0 is returned.
    if (toCancel)
        return 0;
    const int added = m_parts.lookups.OfferAddName(text, candidate ? 5 : SingleNameType());
    if (added < 0)
        return take(0);
    // Both lists are read again, since a name added through one box may belong in the other list
    // too.
    m_names->Refresh();
    m_otherNames->Refresh();
    return take(added);
}

// ---- checks --------------------------------------------------------------------------

bool TTypedEntryController::fail(const QString &message, TEntryField field)
{
    // Set before the message so that the window can put the focus on the right box after a
    // refusal.
    m_problem = field;
    MessageDlg(message, TMsgKind::Information, TMsgButton::Ok);
    return false;
}

bool TTypedEntryController::CheckNameGiven()
{
    // Types that hide the name box pass without a name.
    if (!Info().NameShown() || cdsTrans.row.NameID > 0)
        return true;
    return fail(QStringLiteral("Name must be specified"), TEntryField::Name);
}

bool TTypedEntryController::CheckAmountPositive()
{
    // Zero is refused along with negative amounts, so a cleared amount cannot be saved.
    if (cdsTrans.row.Amount.isPositive())
        return true;
    return fail(QStringLiteral("Amount must be entered and must be positive"), TEntryField::Amount);
}

bool TTypedEntryController::CheckDateInPeriod()
{
    const QDateTime date = cdsTrans.row.TransDate;
    // The empty date is tested first so that the user reads that it is missing, not that it lies
    // outside the period.
    if (TlvDate::isZero(date))
        return fail(QStringLiteral("Date must be entered"), TEntryField::Date);
    if (!m_parts.calendar.IsDateInCurrentPeriod(date))
        return fail(QStringLiteral("Date not in period"), TEntryField::Date);
    return true;
}

bool TTypedEntryController::CheckCandidateGiven()
{
    // An absent candidate counts as 0 and is refused, but only where the type shows the candidate
    // box.
    if (!(Info().boxes & BoxIndependent) || cdsTrans.row.CandidateID.value_or(0) > 0)
        return true;
    return fail(QStringLiteral("Candidate must be specified"), TEntryField::Candidate);
}

bool TTypedEntryController::CheckMemoGiven()
{
    if (!cdsTrans.row.TransMemo.isEmpty())
        return true;
    return fail(QStringLiteral("Memo is required"), TEntryField::Memo);
}

bool TTypedEntryController::CheckTexts()
{
    for (const TTextField &f : TextFields) {
        // A reference into the row: the assignment at the end of the loop replaces the typed text
        // with the form TextCheck returned. Texts accepted before a refusal keep that replaced
        // form.
        QString &value = cdsTrans.row.*f.member;
        const TextCheck::TChecked checked =
            TextCheck::Check(value, QString::fromLatin1(f.label), f.width);
        if (!checked.Ok()) {
            m_problem = f.field;
            MessageDlg(checked.refusal, TMsgKind::Error, TMsgButton::Ok);
            return false;
        }
        value = checked.text;
    }
    return true;
}

// Gives the amount by which this save raises the contributor's total. Correcting a counted 1000 to
// 1200 tests 200; if the contributor was changed as well, the full 1200 is new to that person and
// is tested. Lowering 1000 to 800 gives -200.
Money TTypedEntryController::LimitAmount() const
{
    const Money amount = cdsTrans.row.Amount;
    if (NewMode())
        return amount;
    // The stored row is part of the contributor's total only when it is this
    // contributor's and lies in the cycle the total is taken over.
    const TTransactionRow &stored = cdsTrans.Stored();
    const int cycle = m_parts.posting.OptData().CurrentCycle;
    const QDateTime begin = TlvDate::startOf(m_parts.calendar.GetElectionCycleBegin(cycle).date());
    const QDateTime end = TlvDate::rangeEnd(m_parts.calendar.GetElectionCycleEnd(cycle).date());
    // The cycle is a half-open range: its first moment counts and the end value does not.
    const bool counted =
        stored.NameID == cdsTrans.row.NameID && stored.TransDate >= begin && stored.TransDate < end;
    return counted ? amount - m_storedAmount : amount;
}

// True lets the save go on, which includes the cases where no limit can be applied. False means
// the excess has been shown and the amount box named.
bool TTypedEntryController::CheckLimit()
{
    const TLimitKind kind = Info().limit;
    if (kind == TLimitKind::None || !m_parts.limits.OverLimitWarningApplies())
        return true;
    const int nameId = cdsTrans.row.NameID;
    const Money amount = LimitAmount();
    QString word;
    // Fixed by the type for Individual and Committee; for InKind this is only a start value,
    // replaced by the contributor's own type read below.
    int nameType = kind == TLimitKind::Individual ? 1 : 2;
    const int cycle = m_parts.posting.OptData().CurrentCycle;
    bool known = false;
    std::optional<TResultOf<TLimitFigures>> checked;
    {
        // The reads of the check in one transaction; anything said comes after it.
        TDbTransaction reads(m_parts.posting.tlvdb());
        if (kind == TLimitKind::InKind) {
            QVariant found;
            m_parts.lookups.LookupValue(
                QStringLiteral("NAMELIST"), QStringLiteral("FilerID;NameID"),
                QVariantList{m_parts.posting.OptData().GetLastOrg(), nameId},
                QStringLiteral("NAMETYPEID"), found);
            // A contributor not found gives 0. In-kind entries from names that are neither
            // individuals nor committees are not held to a limit.
            nameType = found.isNull() ? 0 : found.toInt();
        }
        if (nameType != TNameType::Individual && nameType != TNameType::Committee) {
            reads.Commit();
            return true;
        }
        known = m_parts.limits.HasContributionLimits(cycle);
        // Super PACs are held against their own limit, in-kind as well.
        if (known)
            checked = nameType == TNameType::Individual
                          ? m_parts.limits.CheckIndividualLimit(nameId, amount)
                          : m_parts.limits.CheckCommitteeLimit(nameId, amount);
        reads.Commit();
    }
    // A cycle the delivered limits do not reach: said once, and the entry is stored.
    if (!known) {
        if (!m_noLimitsTold) {
            m_noLimitsTold = true;
            ShowMessage(TLimits::NoLimitsText(cycle));
        }
        return true;
    }
    if (nameType == TNameType::Individual)
        word = QStringLiteral("Invididual Contributor");
    else
        word = kind == TLimitKind::InKind ? QStringLiteral("PAC Contributor")
                                          : QStringLiteral("Committee Contributor");
    // A refused result still carries its figures, and the excess in the message comes from there.
    if (checked->IsDone())
        return true;
    m_problem = TEntryField::Amount;
    ShowMessage(QStringLiteral("Over limit contribution for ") + word + QLatin1Char(' ') +
                NameOf(nameId) + QStringLiteral(" by ") + plainDollars(checked->Value().excess));
    return false;
}

// ---- saving --------------------------------------------------------------------------

TResult TTypedEntryController::SaveEntry()
{
    // Cleared first so that a problem from an earlier attempt does not direct the focus after this
    // one.
    m_problem = TEntryField::None;
    const TTransTypeInfo &info = Info();
    if (!info.Configured())
        return TResult::Refused; // a type without its accounts is never written
    // Small contributions are stored without a contributor, whatever the row held before.
    if (m_request.TransType == TransTypeSmallContributions)
        cdsTrans.row.NameID = 0;
    if (!CheckNameGiven() || !CheckAmountPositive() || !CheckDateInPeriod())
        return TResult::Refused; // the check has said why
    if ((info.checks & CheckCandidate) && !CheckCandidateGiven())
        return TResult::Refused; // the check has said why
    if ((info.checks & CheckMemo) && !CheckMemoGiven())
        return TResult::Refused; // the check has said why
    if (!CheckTexts() || !CheckLimit())
        return TResult::Refused; // the check has said why

    // Copied before the write, since cdsTrans changes state during the save and StartNextEntry
    // needs the date afterwards.
    const QDateTime date = cdsTrans.row.TransDate;
    TResult result = TResult::Refused;
    // Tested before the unmodified shortcut, because m_expend is kept outside the row: changing
    // only that mark must still reach the posting object.
    if (m_request.TransType == TransTypeInKindContribution) {
        result = m_parts.posting.SaveInKindContribution(cdsTrans, m_expend);
    } else if (cdsTrans.State() == TTransactionEdit::TState::Edit && !cdsTrans.Modified()) {
        cdsTrans.Posted(); // nothing to write: the stored row stands
        result = TResult::done(TResult::TWritten::Nothing);
    } else {
        result = m_parts.posting.SaveTransaction(cdsTrans, m_debit, m_credit);
    }
    // m_lastDate and the flags stay as they were on a failure, so Ok or Next can be tried again
    // with the same entry.
    if (!result.IsDone()) {
        // The entry stays as typed (the write was said to the user, or refused).
        if (cdsTrans.State() == TTransactionEdit::TState::Browse)
            cdsTrans.Edit(cdsTrans.row);
        return result;
    }
    m_lastDate = date;
    // In edit mode a second save then measures its limit against the amount just written. In new
    // mode StartNextEntry resets it to zero.
    m_storedAmount = cdsTrans.Stored().Amount;
    m_changed = false;
    StartNextEntry();
    return result;
}

void TTypedEntryController::StartNextEntry()
{
    if (!NewMode())
        return;
    cdsTrans.Insert();
    m_assigned = false;
    // The date of the last saved entry carries over, which spares retyping when several entries
    // share a day.
    if (!TlvDate::isZero(m_lastDate)) {
        cdsTrans.row.TransDate = m_lastDate;
        m_assigned = true;
    }
    cdsTrans.row.Amount = Money();
    // From here Ok and Next go through SaveEntry instead of Abandon, even if the user types
    // nothing more. m_changed is cleared at the end, because these preset values are not the
    // user's and closing need not ask about them.
    m_assigned = true;
    if (m_request.TransType == TransTypeIndependentExpenditure)
        cdsTrans.row.Benefit = QStringLiteral("B");
    m_storedAmount = Money();
    m_changed = false;
}

void TTypedEntryController::Abandon()
{
    // An edited row is cancelled, while a new one is replaced by a fresh insert.
    if (cdsTrans.State() == TTransactionEdit::TState::Edit)
        cdsTrans.Cancel();
    else if (cdsTrans.State() == TTransactionEdit::TState::Insert)
        cdsTrans.Insert();
    m_assigned = false;
    m_changed = false;
}

TTypedEntryController::TOutcome TTypedEntryController::Ok()
{
    // With nothing assigned since Prepare, no checks run and no message appears; the window simply
    // closes.
    if (!m_assigned) {
        Abandon();
        return TOutcome::Close;
    }
    return SaveEntry().IsDone() ? TOutcome::Close : TOutcome::Stay;
}

TTypedEntryController::TOutcome TTypedEntryController::Next()
{
    if (!m_assigned) {
        Abandon();
        return TOutcome::Close;
    }
    if (!SaveEntry().IsDone())
        return TOutcome::Stay;
    // Editing concerns a single row, so there is no following entry and the window closes after
    // the save.
    return NewMode() ? TOutcome::NextEntry : TOutcome::Close;
}

bool TTypedEntryController::ConfirmClose(bool pendingName)
{
    // pendingName brings up the question even when no setter has run. Any answer other than Yes
    // keeps the window open.
    if (!m_changed && !pendingName)
        return true;
    return MessageDlg(
               QStringLiteral(
                   "Data has been modified.  Do you want to quit without saving your changes?"),
               TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes;
}
