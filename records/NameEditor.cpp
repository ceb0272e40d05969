/*
 * Reads, checks and writes one name record of the open committee. OpenName starts a row, new or
 * read from the database; the caller changes it through Row(), and SaveName runs check() on it
 * before inserting or updating. The row's Inserting state decides between those two, and a new
 * name's m_nameId stays -1 until the insert has returned its id. OpenName has to come first, as it
 * sets the type that the duplicate test and the insert use.
 */
#include "NameEditor.h"

#include "UserInteraction.h"

#include "DbError.h"
#include "Lookups.h"
#include "NameUtil.h"
#include "NamesRepository.h"
#include "OptData.h"
#include "TextCheck.h"

#include <QHash>

namespace {
// A new name's first values: the state, and for a contributor its class as the
// window's radio buttons open on it (an individual "Unrelated Individual", a
// committee "PAC"), so that every contributor is held against a limit.
QVariantMap newNameValues(int nameType)
{
    QVariantMap values{{QStringLiteral("STATE"), QStringLiteral("KV")}};
    const QString user4 = DefaultContributorClass(nameType);
    if (!user4.isEmpty())
        values.insert(QStringLiteral("USER4"), user4);
    return values;
}
} // namespace

TNameEditor::TNameEditor(TLookups &lookups, QObject *parent)
    : QObject(parent), m_lookups(lookups), m_row(TNamesRepository::Fields())
{}

void TNameEditor::OpenName(int nameType, int nameId)
{
    m_nameType = nameType;
    m_nameId = nameId;
    if (nameId == -1) {
        m_row.Append(newNameValues(nameType));
        return;
    }
    TNamesRepository repo(m_lookups.tlvdb());
    const QVariantMap values = repo.Read(m_lookups.OptData().GetLastOrg(), nameId);
    // No values means the open committee has no such name. The throw comes before Load, so m_row
    // still holds what it held, while m_nameType and m_nameId already carry the new request.
    if (values.isEmpty())
        throw TDbError(QStringLiteral("Name %1 not found.").arg(nameId));
    m_row.Load(values);
    m_row.Edit();
}

void TNameEditor::SetInitialName(const QString &text)
{
    // An open row, new or being edited, just gets its NAME replaced. Without one this starts a new
    // row of the type the last OpenName set, or -1 if there was none.
    if (!m_row.Inserting() && !m_row.Editing()) {
        m_nameId = -1;
        m_row.Append(newNameValues(m_nameType));
    }
    // in capitals, as letters typed into the name are
    m_row.SetValue(QStringLiteral("NAME"), TextCheck::UpperWin1252(text));
}

QString TNameEditor::FieldLabel(const QString &field)
{
    static const QHash<QString, QString> labels = {
        {"NAME", "Name"},
        {"ADDRESS1", "Address"},
        {"ADDRESS2", "Address2"},
        {"CITY", "City"},
        {"STATE", "St"},
        {"ZIP", "Zip"},
        {"PHONE", "Phone"},
        {"EMPLOYER", "Employer"},
        {"OCCUPATION", "Occupation"},
        {"PACID", "Committee ID"},
        {"FAXPHONE", "Fax"},
        {"EMAIL", "Email"},
        {"USER1", "User 1"},
        {"USER2", "User 2"},
        {"USER3", "User 3"},
        {"USER4", "User 4"},
        {"AFFILIATION", "Affiliation"},
    };
    return labels.value(field.toUpper());
}

bool TNameEditor::check(TProblem *problem)
{
    auto refuse = [problem](const QString &message, const QString &field, bool errorBox) {
        if (problem)
            *problem = TProblem{message, field, errorBox};
        return false;
    };
    // Texts first: the duplicate test compares the name as it will be stored.
    const QStringList changed = m_row.ChangedFields();
    // A new row is tested whatever it holds, an edit only when some field has changed, and then
    // with the list of those fields. An unchanged edit skips the call, so the empty list stands
    // for a new row alone.
    if (m_row.Inserting() || !changed.isEmpty())
        if (const auto refusal = TextCheck::CheckRow(m_row, &TNameEditor::FieldLabel,
                                                     m_row.Inserting() ? QStringList() : changed))
            return refuse(refusal->message, refusal->field, true);
    const int ownId = m_row.Inserting() ? -1 : m_nameId;
    if (m_lookups.CountDuplicateNames(m_row.Text(QStringLiteral("NAME")), m_nameType, ownId) > 0)
        return refuse(QStringLiteral("Duplicate name entered"), QStringLiteral("NAME"), true);
    if (m_row.IsNull(QStringLiteral("ADDRESS1")))
        return refuse(QStringLiteral("Address must be specified"), QStringLiteral("ADDRESS1"),
                      true);
    if (m_row.IsNull(QStringLiteral("CITY")))
        return refuse(QStringLiteral("City must be specified"), QStringLiteral("CITY"), true);
    if (m_row.IsNull(QStringLiteral("ZIP")))
        return refuse(QStringLiteral("Zip must be specified"), QStringLiteral("ZIP"), true);
    // what the write fills itself is not asked of the user
    const QString missing = m_row.FirstMissingRequired(
        {QStringLiteral("FILERID"), QStringLiteral("NAMEID"), QStringLiteral("NAMETS"),
         QStringLiteral("NAMETYPEID"), QStringLiteral("MODIFIED_DATE"),
         QStringLiteral("MODIFIED_USER")});
    if (!missing.isEmpty())
        return refuse(QStringLiteral("Field '%1' must have a value").arg(missing), missing, false);
    return true;
}

TResult TNameEditor::SaveName(TProblem *problem)
{
    const QString filerId = m_lookups.OptData().GetLastOrg();
    TProblem found;
    // check() is inside the try as well, so a TDbError from its duplicate test ends in the same
    // Failed result as one from the write.
    try {
        if (!check(&found)) {
            if (found.errorBox)
                MessageDlg(found.message, TMsgKind::Error, TMsgButton::Ok);
            else
                ShowMessage(found.message);
            if (problem)
                *problem = found;
            return TResult::refused(found.message);
        }
        TNamesRepository repo(m_lookups.tlvdb());
        if (m_row.Inserting()) {
            m_row.SetValue(QStringLiteral("NAMETYPEID"), m_nameType);
            // If Insert throws, the assignment does not happen: m_nameId stays -1 and Posted() is
            // not reached, so the row can be saved again.
            m_nameId = repo.Insert(filerId, m_row);
        } else {
            repo.Update(filerId, m_nameId, m_row);
        }
    } catch (const TDbError &e) {
        ShowDbFailure(e);
        if (problem)
            *problem = TProblem{e.message(), QString(), false};
        return TResult::failed(e.message());
    }
    // Read before Posted() ends the edit, because the result has to tell an insert from a change.
    const bool inserted = m_row.Inserting();
    m_row.Posted();
    m_lookups.RefreshOpenWindows();
    m_lookups.PlaySaveSound();
    return TResult::done(inserted ? TResult::TWritten::Inserted : TResult::TWritten::Changed);
}
