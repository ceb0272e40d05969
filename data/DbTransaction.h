#pragma once
#include "DbError.h"

#include <QSqlDatabase>

// The one way a write runs in a database transaction. The first guard on a
// connection begins the transaction and owns it; a guard made while one is open
// joins it, so a routine that writes can be called alone or inside a larger
// change. Only the owner commits or rolls back.
//
// - Commit(): the owner commits; a failed commit is rolled back and thrown as
//   TDbError. A joined guard's Commit() only says its part is complete.
// - A guard left without Commit() rolls its transaction back (the owner), or, left
//   while an exception unwinds (a joined guard), marks the transaction so that the
//   owner's Commit() refuses to store half a change.
// - A rollback that fails, or a lost connection, leaves the connection unusable:
//   it is logged once (LogDbFailure), and every later guard on it throws TDbError saying that the
//   program must be restarted, instead of writing into a transaction nobody owns.
class TDbTransaction
{
public:
    explicit TDbTransaction(const QSqlDatabase &db);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;

    // True when this guard began the transaction (and so commits it).
    bool Owner() const { return m_owner; }
    void Commit();
    // Ends the transaction without keeping anything (owner); a joined guard marks
    // the whole change as not to be stored.
    void Rollback();

    // A transaction is open on this connection.
    static bool Active(const QSqlDatabase &db);
    // The connection was lost or left with a transaction that could not be ended.
    static bool Broken(const QSqlDatabase &db);
    // Forgets what is known of a connection (when it is closed).
    static void Forget(const QSqlDatabase &db);

private:
    void finish(bool commit);

    QSqlDatabase m_db;
    bool m_owner = false;
    bool m_finished = false;
    int m_uncaught = 0;
};
