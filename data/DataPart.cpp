/*
 * Hands out committee numbers, plays the sounds, resets the exit check's stamp and merges change
 * notes. The options supply the open committee and the sound switch. The session stamp is reached
 * through the context's pointer, so a reset here is seen by its owner.
 */
#include "DataPart.h"

#include "OptData.h"
#include "UserInteraction.h"

#include <QSqlQuery>

int NextCommitteeID(const QSqlDatabase &db, TIdKind kind, const QString &filerId)
{
    const QString sql =
        kind == TIdKind::TransId
            ? QStringLiteral("select max(TRANSID)\n  from TRANSACT\n where FilerID = ?")
            : QStringLiteral("select max(NAMEID)\n  from NAMELIST\n where FilerID = ?");
    QSqlQuery q(db);
    DbPrepare(q, sql);
    q.addBindValue(filerId);
    DbExec(q);
    int next = 1;
    // max() over no rows still gives one row, holding null, so the null test keeps 1; a largest id
    // of 41 gives 42.
    if (q.next() && !q.value(0).isNull())
        next = q.value(0).toInt() + 1;
    q.finish();
    return next;
}

int TDataPart::GetNextID(TIdKind kind) const
{
    return NextCommitteeID(m_db, kind, m_opt->GetLastOrg());
}

void TDataPart::PlaySaveSound() const
{
    if (!m_opt->Sounds)
        return;
    // A high tone, then a low one.
    UI().Beep();
    UI().Beep();
}

void TDataPart::PlayConfirmSound() const
{
    if (m_opt->Sounds)
        UI().Beep();
}

void TDataPart::MarkDataChanged() const
{
    if (m_context.sessionStart)
        *m_context.sessionStart = QDateTime(QDate(1960, 1, 1), QTime(0, 0));
}

void TDataChanges::Merge(const TDataChanges &more)
{
    names = names || more.names;
    allTransactions = allTransactions || more.allTransactions;
    other = other || more.other;
    transIds.unite(more.transIds);
}
