#include "CommitteeEditor.h"

#include "DataModule.h"
#include "DbError.h"
#include "OrgRepository.h"
#include "UserInteraction.h"

TCommitteeEditor::TCommitteeEditor(Tdm &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_row(TOrgRepository::Fields())
{
    connect(&m_row, &TEditRow::fieldChanged, this, [this](const QString &field) {
        if (field.compare(QLatin1String("COMMITTEETYPEID"), Qt::CaseInsensitive) == 0)
            ApplyTypeRules();
    });
}

void TCommitteeEditor::StartNew()
{
    m_filerId.clear();
    m_row.Append(TOrgRepository::NewRowDefaults());
}

bool TCommitteeEditor::StartExisting(const QString &filerId)
{
    TOrgRepository repo(m_dm.tlvdb());
    const QVariantMap values = repo.Read(filerId);
    if (values.isEmpty())
        return false;
    m_filerId = values.value(QStringLiteral("FILERID")).toString();
    m_row.Load(values);
    ApplyTypeRules();
    return true;
}

bool TCommitteeEditor::StartCurrent()
{
    QString filerId;
    if (m_dm.cdsOrg && m_dm.cdsOrg->Active() && m_dm.cdsOrg->CurrentRow() >= 0)
        filerId = m_dm.cdsOrg->AsString(QStringLiteral("FILERID"));
    if (filerId.isEmpty())
        filerId = m_dm.OptData().GetLastOrg();
    return !filerId.isEmpty() && StartExisting(filerId);
}

int TCommitteeEditor::CommitteeType() const
{
    return m_row.Value(QStringLiteral("COMMITTEETYPEID")).toInt();
}

bool TCommitteeEditor::ShowsCandidatePage(int committeeType)
{
    return committeeType == 1 || committeeType == 2 || committeeType == 9 || committeeType == 11;
}

void TCommitteeEditor::ApplyTypeRules()
{
    if (IsBallotMeasure(CommitteeType()) && m_row.IsNull(QStringLiteral("FORAGAINST")))
        m_row.SetValue(QStringLiteral("FORAGAINST"), QStringLiteral("F"));
}

std::optional<TCommitteeEditor::TProblem> TCommitteeEditor::CheckFinish() const
{
    const int type = CommitteeType();
    if ((type == 1 || type == 9 || type == 11) && m_row.IsNull(QStringLiteral("CANDYEAR")))
        return TProblem{QStringLiteral("Candidate year MUST be specified"), TPage::Candidate,
                        QStringLiteral("CANDYEAR")};
    if ((type == 1 || type == 9) && m_row.IsNull(QStringLiteral("CANDOFFICEID")))
        return TProblem{QStringLiteral("Candidate Office MUST be specified"), TPage::Candidate,
                        QStringLiteral("CANDOFFICEID")};
    if (type == 3 && m_row.IsNull(QStringLiteral("FORAGAINST")))
        return TProblem{QStringLiteral("Ballot measure support/opposition must be specified"),
                        TPage::Committee, QStringLiteral("FORAGAINST")};
    return std::nullopt;
}

TCommitteeEditor::TSaveResult TCommitteeEditor::Save(QString *error)
{
    m_failedField.clear();
    const bool inserting = m_row.Inserting();
    if (!inserting && (!m_row.Editing() || !m_row.Modified()))
        return TSaveResult::Nothing;
    // The stamps are filled by the write; every other required field must be there.
    const QString missing = m_row.FirstMissingRequired(
        {QStringLiteral("MODIFIED_DATE"), QStringLiteral("MODIFIED_USER")});
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("Field '%1' must have a value").arg(missing);
        m_failedField = missing;
        return TSaveResult::Failed;
    }
    TOrgRepository repo(m_dm.tlvdb());
    try {
        if (inserting) {
            m_row.SetValue(QStringLiteral("FILERID"), FilerID());
            m_row.SetValue(QStringLiteral("DELETED"), QStringLiteral("F"));
            if (repo.FilerIDExists(FilerID())) {
                if (error)
                    *error = TOrgRepository::DuplicateFilerIDText(FilerID());
                m_failedField = QStringLiteral("FILERID");
                return TSaveResult::Failed;
            }
            repo.Insert(m_row);
            m_filerId = FilerID();
        } else {
            repo.Update(m_filerId, m_row);
        }
    } catch (const TDbError &e) {
        if (error)
            *error = e.message();
        return TSaveResult::Failed;
    }
    m_row.Posted();
    if (m_dm.cdsOrg && m_dm.cdsOrg->Active()) {
        try {
            m_dm.cdsOrg->Refresh();
            m_dm.cdsOrg->Locate(QStringLiteral("FILERID"), m_filerId);
        } catch (const TDbError &) {
            // the row is written; the list is read again by the next open
        }
    }
    if (m_dm.OptData().Sounds)
        UI().Beep();
    return inserting ? TSaveResult::Saved : TSaveResult::Changed;
}
