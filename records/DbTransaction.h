#pragma once
#include "DbError.h"

#include <QSqlDatabase>

// One database transaction for the life of the object: rolled back unless
// Commit() ran. Commit throws TDbError when the database refuses it.
class TDbTransaction
{
public:
    explicit TDbTransaction(QSqlDatabase &db) : m_db(db)
    {
        if (!m_db.transaction())
            throw TDbError(DbErrorText(m_db.lastError()));
    }
    ~TDbTransaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;

    void Commit()
    {
        m_done = true;
        if (!m_db.commit()) {
            const QString text = DbErrorText(m_db.lastError());
            m_db.rollback();
            throw TDbError(text);
        }
    }

private:
    QSqlDatabase &m_db;
    bool m_done = false;
};
