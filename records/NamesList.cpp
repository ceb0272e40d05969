/*
 * Keeps the names of the open committee in a record set and runs the reads and the delete on it.
 * SetTab and SetAscending only store the range and the order; OpenNames turns them into a query,
 * and RefreshNames runs that same query again. DeleteName asks the repository and the user first,
 * then refreshes, so the current row is the state that the methods share.
 */
#include "NamesList.h"

#include "DbError.h"
#include "Lookups.h"
#include "NamesRepository.h"
#include "OptData.h"
#include "RecordSet.h"
#include "UserInteraction.h"

TNamesList::TNamesList(TLookups &lookups, QObject *parent)
    : QObject(parent), m_lookups(lookups), cdsNames(new TRecordSet(this))
{
    cdsNames->SetConnection(lookups.tlvdb());
    cdsNames->SetKeyFields({QStringLiteral("NAMEID")});
}

QStringList TNamesList::TabCaptions()
{
    return {QStringLiteral("All Names"),  QStringLiteral("Individuals"),
            QStringLiteral("Committees"), QStringLiteral("Banks"),
            QStringLiteral("Vendors"),    QStringLiteral("Candidates"),
            QStringLiteral("Other")};
}

void TNamesList::SetTab(int tab)
{
    // Tab 3 gives the range 3 to 3; tab 0, or a number outside 1 to 10, gives 1 to 99.
    if (tab >= 1 && tab <= 10) {
        m_low = m_high = tab;
    } else {
        m_low = 1;
        m_high = 99;
    }
}

void TNamesList::OpenNames()
{
    // The order is part of the SQL text while the committee and the range are parameters, so a
    // changed tab, order or committee takes effect only through this method.
    cdsNames->SetSQL(TNamesRepository::ListSql(m_ascending));
    cdsNames->SetParams({m_lookups.OptData().GetLastOrg(), m_low, m_high});
    cdsNames->Open();
}

void TNamesList::RefreshNames()
{
    // The id is taken before Open, since the row position does not identify the name once rows
    // have come, gone or moved.
    const int remembered = CurrentNameID();
    cdsNames->Open();
    if (remembered < 0 || !cdsNames->Locate(QStringLiteral("NAMEID"), remembered))
        cdsNames->First();
}

int TNamesList::CurrentNameID() const
{
    return cdsNames->CurrentRow() < 0 ? -1 : cdsNames->AsInteger(QStringLiteral("NAMEID"));
}

int TNamesList::CurrentNameTypeID() const
{
    return cdsNames->CurrentRow() < 0 ? -1 : cdsNames->AsInteger(QStringLiteral("NAMETYPEID"));
}

QString TNamesList::CurrentName() const
{
    return cdsNames->AsString(QStringLiteral("NAME"));
}

TResult TNamesList::DeleteName()
{
    const int nameId = CurrentNameID();
    if (nameId < 0)
        return TResult::refused();
    const QString filerId = m_lookups.OptData().GetLastOrg();
    TNamesRepository repo(m_lookups.tlvdb());
    // The message is built while the name is still current, and serves both in-use refusals below.
    const QString inUse = QStringLiteral("Name <") + CurrentName() +
                          QStringLiteral("> is used in transactions. Cannot delete.");
    try {
        if (repo.CountNameUse(filerId, nameId) > 0) {
            MessageDlg(inUse, TMsgKind::Information, TMsgButton::Ok);
            return TResult::refused(inUse);
        }
        if (MessageDlg(QStringLiteral("Are you sure you want to delete this name ?"),
                       TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
            return TResult::refused();
        // the use is counted again inside the delete's own transaction
        if (!repo.Delete(filerId, nameId).IsDone()) {
            MessageDlg(inUse, TMsgKind::Information, TMsgButton::Ok);
            return TResult::refused(inUse);
        }
    } catch (const TDbError &e) {
        ShowDbFailure(e);
        return TResult::failed(e.message());
    }
    // The deleted id can no longer be located, so the refresh goes to the first name.
    RefreshNames();
    m_lookups.PlayConfirmSound();
    return TResult::done();
}
