/*
 * Keeps one state per connection name, so that nested guards share a single database transaction.
 * The first guard begins it and ends it through finish(), which alone calls the database's commit
 * or rollback. A joined guard can only set doomed, which finish() reads before it decides.
 */
#include "DbTransaction.h"

#include <QHash>
#include <exception>

namespace {
struct TConnectionState
{
    bool open = false;   // a guard owns a transaction
    bool doomed = false; // a joined part failed: the owner must not commit
    bool broken = false; // lost, or a transaction could not be ended
    QString why;         // the engine's message that made it so
};

QHash<QString, TConnectionState> &states()
{
    static QHash<QString, TConnectionState> s;
    return s;
}

void markBroken(TConnectionState &state, const QString &why)
{
    // The first reason is kept, and later failures are not logged again.
    if (state.broken)
        return;
    state.broken = true;
    state.why = why;
    LogDbFailure(QStringLiteral("Database connection unusable: ") + why);
}
} // namespace

TDbTransaction::TDbTransaction(const QSqlDatabase &db) : m_db(db)
{
    TConnectionState &state = states()[m_db.connectionName()];
    if (state.broken)
        throw TDbError(state.why, true);
    // Exceptions already in flight are counted here, so a guard made during an unwinding does not
    // take the older one for its own failure: 1 now and 1 at the end means its part did not throw.
    m_uncaught = std::uncaught_exceptions();
    if (state.open)
        return; // joins the change in progress
    if (!m_db.transaction()) {
        TDbError error(DbErrorText(m_db.lastError()));
        if (error.ConnectionLost())
            markBroken(state, error.EngineText());
        throw error;
    }
    state.open = true;
    state.doomed = false;
    m_owner = true;
}

TDbTransaction::~TDbTransaction()
{
    if (m_finished)
        return;
    if (!m_owner) {
        if (std::uncaught_exceptions() > m_uncaught)
            states()[m_db.connectionName()].doomed = true;
        return;
    }
    try {
        finish(false);
    } catch (const TDbError &) {
        // finish() has logged it and marked the connection; nothing may leave a destructor
    }
}

void TDbTransaction::Commit()
{
    if (m_finished)
        return;
    if (!m_owner) {
        m_finished = true;
        return;
    }
    finish(true);
}

void TDbTransaction::Rollback()
{
    if (m_finished)
        return;
    if (!m_owner) {
        m_finished = true;
        states()[m_db.connectionName()].doomed = true;
        return;
    }
    finish(false);
}

void TDbTransaction::finish(bool commit)
{
    // Set before anything can throw, so the destructor does not end the transaction a second time.
    m_finished = true;
    TConnectionState &state = states()[m_db.connectionName()];
    const bool doomed = state.doomed;
    // The shared state is cleared before the database is called, so each way out leaves the
    // connection free for a new owner.
    state.open = false;
    state.doomed = false;
    QString commitError;
    bool lost = false;
    if (commit && !doomed) {
        if (m_db.commit())
            return;
        TDbError error(DbErrorText(m_db.lastError()));
        commitError = error.EngineText();
        lost = error.ConnectionLost();
    }
    if (!m_db.rollback()) {
        const QString text = DbErrorText(m_db.lastError());
        markBroken(state, text);
        // The commit's message comes first because it is the original cause.
        throw TDbError(commitError.isEmpty() ? text : commitError, true);
    }
    // A rollback may report success after the commit lost the connection; the connection is still
    // marked unusable.
    if (lost)
        markBroken(state, commitError);
    if (!commitError.isEmpty())
        throw TDbError(commitError, lost);
    if (commit && doomed)
        throw TDbError(QStringLiteral("A part of this change failed; nothing was stored."));
}

bool TDbTransaction::Active(const QSqlDatabase &db)
{
    const auto it = states().constFind(db.connectionName());
    return it != states().cend() && it->open;
}

bool TDbTransaction::Broken(const QSqlDatabase &db)
{
    const auto it = states().constFind(db.connectionName());
    return it != states().cend() && it->broken;
}

void TDbTransaction::Forget(const QSqlDatabase &db)
{
    // This also drops the broken mark, so a connection reopened under the same name can begin
    // transactions again.
    states().remove(db.connectionName());
}
