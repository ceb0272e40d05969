/*
 * Edits one committee record in memory and writes it through the store. A start method fills the
 * row with defaults or stored values, and changes to the committee type trigger a rule that
 * supplies a missing default. Save checks the texts, then the ID of a new committee, then the
 * required fields, and sends a map of columns to the store. The row counts as posted only after
 * that write succeeds, and a rejected save remembers the field at fault where one is known.
 */
#include "CommitteeEditor.h"

#include "Calendar.h"
#include "CommitteeStore.h"
#include "DbError.h"
#include "OptData.h"
#include "OrgRepository.h"
#include "RecordSet.h"
#include "TextCheck.h"
#include "UserInteraction.h"

#include <QHash>
#include <QRegularExpression>
#include <QVariantMap>

TCommitteeEditor::TCommitteeEditor(TCommitteeStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_row(TOrgRepository::Fields())
{
    // Field names are compared in any case. ApplyTypeRules itself sets a field, but it is
    // FORAGAINST, so a signal from that change does not run the rule again.
    connect(&m_row, &TEditRow::fieldChanged, this, [this](const QString &field) {
        if (field.compare(QLatin1String("COMMITTEETYPEID"), Qt::CaseInsensitive) == 0)
            ApplyTypeRules();
    });
}

void TCommitteeEditor::StartNew()
{
    m_filerId.clear();
    QVariantMap defaults;
    TCommitteeStore::cdsOrgNewRecord(defaults);
    m_row.Append(defaults);
}

bool TCommitteeEditor::StartExisting(const QString &filerId)
{
    TOrgRepository repo(m_store.tlvdb());
    const QVariantMap values = repo.Read(filerId);
    // Nothing found leaves the row and m_filerId from before untouched.
    if (values.isEmpty())
        return false;
    // Taken from the stored record, not from the argument; Save uses it as the key when it
    // updates.
    m_filerId = values.value(QStringLiteral("FILERID")).toString();
    m_row.Load(values);
    ApplyTypeRules();
    return true;
}

bool TCommitteeEditor::StartCurrent()
{
    QString filerId;
    // The current row of the committee set comes first. Without a set, an open state or a current
    // row, or with an empty ID there, the last used committee is tried; with neither the result is
    // false.
    if (m_store.cdsOrg() && m_store.cdsOrg()->Active() && m_store.cdsOrg()->CurrentRow() >= 0)
        filerId = m_store.cdsOrg()->AsString(QStringLiteral("FILERID"));
    if (filerId.isEmpty())
        filerId = m_store.OptData().GetLastOrg();
    return !filerId.isEmpty() && StartExisting(filerId);
}

int TCommitteeEditor::CommitteeType() const
{
    return m_row.Value(QStringLiteral("COMMITTEETYPEID")).toInt();
}

bool TCommitteeEditor::ShowsCandidatePage(int committeeType)
{
    return committeeType == TCommitteeType::Candidate ||
           committeeType == TCommitteeType::CandidatePAC ||
           committeeType == TCommitteeType::RecallCandidate ||
           committeeType == TCommitteeType::Exploratory;
}

void TCommitteeEditor::ApplyTypeRules()
{
    // Fills only a null value, so an "A" or "F" already chosen survives a change of type. The
    // value is not removed when the type stops being a ballot measure.
    if (IsBallotMeasure(CommitteeType()) && m_row.IsNull(QStringLiteral("FORAGAINST")))
        m_row.SetValue(QStringLiteral("FORAGAINST"), QStringLiteral("F"));
}

// Returns the first problem only, with the page and field to show. Save does not call it.
std::optional<TCommitteeEditor::TProblem> TCommitteeEditor::CheckFinish() const
{
    const int type = CommitteeType();
    if (IsCandidateCommitteeType(type) && m_row.IsNull(QStringLiteral("CANDYEAR")))
        return TProblem{QStringLiteral("Candidate year MUST be specified"), TPage::Candidate,
                        QStringLiteral("CANDYEAR")};
    // An office is required for two types only, while the year above is required for every type
    // that IsCandidateCommitteeType accepts.
    if ((type == TCommitteeType::Candidate || type == TCommitteeType::RecallCandidate) &&
        m_row.IsNull(QStringLiteral("CANDOFFICEID")))
        return TProblem{QStringLiteral("Candidate Office MUST be specified"), TPage::Candidate,
                        QStringLiteral("CANDOFFICEID")};
    if (IsBallotMeasure(type) && m_row.IsNull(QStringLiteral("FORAGAINST")))
        return TProblem{QStringLiteral("Ballot measure support/opposition must be specified"),
                        TPage::Committee, QStringLiteral("FORAGAINST")};
    return std::nullopt;
}

TResult TCommitteeEditor::Save()
{
    m_failedField.clear();
    const bool inserting = m_row.Inserting();
    // An existing row without changes counts as done and writes nothing. A new row continues even
    // if the user changed none of its defaults.
    if (!inserting && (!m_row.Editing() || !m_row.Modified()))
        return TResult::done(TResult::TWritten::Nothing);
    // Reports a failure in one step: it shows the text, keeps the field for the caller and returns
    // the failed result. The ID and text checks show their own messages and return refused
    // instead.
    const auto refuse = [this](const QString &message, const QString &field) {
        const QString text = QStringLiteral("Error posting data: ") + message;
        ShowMessage(text);
        m_failedField = field;
        return TResult::failed(text);
    };
    // A text the database cannot hold is refused naming its field, before anything
    // else is asked; the others are kept as they will be stored (NFC).
    if (const auto refusal =
            TextCheck::CheckRow(m_row, &TCommitteeEditor::FieldLabel,
                                inserting ? QStringList() : m_row.ChangedFields())) {
        MessageDlg(refusal->message, TMsgKind::Error, TMsgButton::Ok);
        m_failedField = refusal->field;
        return TResult::refused(refusal->message);
    }
    if (inserting) {
        // a new committee's id passes the checks of Correct Filer ID
        QString problem;
        // The ID check looks in the database for duplicates, so it can throw. No single field is
        // to blame for that, hence the empty field name.
        try {
            problem = FilerIDProblem(m_store, FilerID());
        } catch (const TDbError &e) {
            return refuse(e.message(), QString());
        }
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            m_failedField = QStringLiteral("FILERID");
            return TResult::refused(problem);
        }
    }
    // The stamps come with the write; every other required field must be there.
    const QString missing = m_row.FirstMissingRequired(
        {QStringLiteral("MODIFIED_DATE"), QStringLiteral("MODIFIED_USER")});
    if (!missing.isEmpty())
        return refuse(QStringLiteral("Field '%1' must have a value").arg(missing), missing);
    QVariantMap fields;
    if (inserting) {
        // Set in the row before its values are copied, so both the ID and the DELETED mark end up
        // in the map that is written.
        m_row.SetValue(QStringLiteral("FILERID"), FilerID());
        m_row.SetValue(QStringLiteral("DELETED"), QStringLiteral("F"));
        // Null fields are left out of an insert, so those columns take whatever default the table
        // gives them.
        const QVariantMap values = m_row.Values();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (!m_row.IsNull(it.key()))
                fields.insert(it.key(), it.value());
    } else {
        // An update sends the key and the changed fields only: editing just CITY sends FILERID and
        // CITY. Unlike an insert it keeps nulls, so a cleared field is written as cleared.
        fields.insert(QStringLiteral("FILERID"), m_filerId);
        for (const QString &f : m_row.ChangedFields())
            fields.insert(f, m_row.Value(f));
    }
    // One transaction with the stamps; the committee data set stands on the row.
    const TResult saved = m_store.SaveOrgRow(fields, inserting);
    // Returning before Posted() keeps the edits pending, so the user can correct the cause and
    // save again.
    if (!saved.IsDone())
        return saved; // the writer has said why
    // From here on the committee exists, and the next save updates it under this ID.
    if (inserting)
        m_filerId = FilerID();
    m_row.Posted();
    m_store.PlayConfirmSound();
    return saved;
}

// Returns the message to show, or an empty string when the ID can be used. The format is tested
// before the database is asked, so only a well-formed ID costs a query.
QString TCommitteeEditor::FilerIDProblem(const TCommitteeStore &store, const QString &filerId)
{
    static const QRegularExpression wellFormed(QStringLiteral("^[0-9]{3}-[0-9]{4}$"));
    // Dash, underscore and space are dropped only to tell an empty entry from a wrong one:
    // "___-____" counts as missing, while "123-45" gets the format message. The checks below use
    // the ID as it was given.
    QString typed = filerId;
    typed.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (typed.isEmpty())
        return QStringLiteral("Filerid is required.");
    if (!wellFormed.match(filerId).hasMatch())
        return QStringLiteral("Filerid must be three digits, a dash and four digits.");
    if (store.FilerIDExists(filerId)) {
        QString quoted = filerId;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        return QStringLiteral("FilerID '") + quoted + QStringLiteral("' already exists.");
    }
    return QString();
}

// Turns a column name into the caption a user knows: first whole names, then plain captions, then
// a group prefix followed by a caption. "trphone" becomes "Treasurer Phone" and "CITY" becomes
// "City". An unknown name gives an empty string.
QString TCommitteeEditor::FieldLabel(const QString &field)
{
    // The pages' captions, with the page (or group) in front where a page holds the
    // same caption twice or shows the fields of a person.
    static const QList<QPair<QString, QString>> groups = {
        {"MAIL", "Mailing "}, {"SPONSOR", "Sponsor "}, {"CH", "Chairman "},
        {"TR", "Treasurer "}, {"CAND", "Candidate "},  {"DESIGNEE", "Designee "},
    };
    static const QHash<QString, QString> captions = {
        {"NAME", "Name"},
        {"ADDRESS1", "Address"},
        {"ADDRESS2", "Address 2"},
        {"CITY", "City"},
        {"STATE", "St"},
        {"ZIP", "Zip"},
        {"PHONE", "Phone"},
        {"FAXPHONE", "Fax"},
        {"EMAIL", "Email"},
        {"OCCUPATION", "Occupation"},
        {"EMPLOYER", "Employer"},
        {"PARTY", "Party"},
        {"RELATIONSHIP", "Relationship"},
    };
    static const QHash<QString, QString> whole = {
        {"FILERID", "Filer ID"},
        {"SPONSOR", "Sponsor"},
        {"FINANCIALINSTITUTION1", "Financial Institution 1"},
        {"FINANCIALINSTITUTION2", "Financial Institution 2"},
        {"FINANCIALINSTITUTION3", "Financial Institution 3"},
    };
    const QString name = field.toUpper();
    // Looked up first because "SPONSOR" is also a group prefix; with nothing after it, the prefix
    // search would find no caption.
    if (whole.contains(name))
        return whole.value(name);
    if (captions.contains(name))
        return captions.value(name);
    // A prefix counts only if the rest is a known caption. CANDYEAR starts with CAND, but YEAR is
    // not in the table, so it gets no label.
    for (const auto &[prefix, shown] : groups)
        if (name.startsWith(prefix) && captions.contains(name.mid(prefix.size())))
            return shown + captions.value(name.mid(prefix.size()));
    return QString();
}
