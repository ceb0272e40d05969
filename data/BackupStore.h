#pragma once
#include "DbTransaction.h"
#include "FbRows.h"
#include "RowWriter.h"

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <memory>

// One column of a table the backup file carries, as the database describes it.
struct TBackupColumn
{
    enum class TKind { Text, Integer, Float, Timestamp };
    QString name; // as the database gives it (upper case)
    TKind kind = TKind::Text;
    bool required = false; // NOT NULL in the schema
    int size = 0;          // a text column's width in characters; 0 when not known
    // an integer column's range (SMALLINT, INTEGER or BIGINT)
    qint64 lowest = 0, highest = 0;
};

// The statements of the backup and the restore. The backup reads every table
// inside one transaction (one snapshot of the books); the restore empties and
// reloads them inside one transaction that only Commit() keeps.
class TBackupStore
{
public:
    // The tables of the backup file, in file order.
    static const QStringList &Tables();
    // The columns of a table, in the database's order.
    static QList<TBackupColumn> Columns(const QSqlDatabase &db, const QString &table);
    // The null of a column's type, as Insert() takes it.
    static QVariant Null(const TBackupColumn &column);

    // ---- reading (the backup) ---------------------------------------------------------
    class TSnapshot
    {
    public:
        explicit TSnapshot(QSqlDatabase &db);
        ~TSnapshot();
        // Rows of a table. The first call counts every table of the file in one
        // statement (the snapshot's counts; later calls answer from them).
        int Count(const QString &table);
        // Opens the table's rows in key order (forward only).
        void Open(const QString &table);
        const QList<TBackupColumn> &OpenColumns() const { return m_columns; }
        bool Next();
        QVariant Value(int column) const;
        // The open rows read straight through the client library, or none when they
        // come through the connection's query (Value then reads them).
        const TFbRows *Direct() const { return m_query ? nullptr : m_rows.get(); }
        void Close();
        // Ends the read transaction.
        void Finish();

    private:
        QSqlDatabase &m_db;
        std::unique_ptr<TFbRows> m_rows; // its own snapshot, when there is no m_trans
        std::unique_ptr<TDbTransaction> m_trans;
        std::unique_ptr<QSqlQuery> m_query;
        QList<TBackupColumn> m_columns;
        QList<int> m_counts; // in the order of Tables(), once counted
    };

    // ---- writing (the restore) --------------------------------------------------------
    class TReload
    {
    public:
        // Begins the transaction; throws TDbError when another one is open (a
        // restore is never part of a larger change).
        explicit TReload(QSqlDatabase &db);
        ~TReload(); // rolls back what was not committed
        // Empties the books of every committee.
        void DeleteAll();
        // A row the database refused: its tag (as Insert() was given it) and the
        // database's reason.
        struct TRefusal
        {
            int tag = 0;
            QString reason;
        };
        // Stores one row (values in the order of Columns(table), null where unset),
        // tagged for its refusal. Rows go to the engine in blocks: a refusal is known
        // once the block is written (Flush()); a refused row leaves the transaction
        // usable and the other rows stored.
        void Insert(const QString &table, const QVariantList &values, int tag);
        // Writes the rows held, and gives the refusals since the last call, in the
        // order of their tags.
        QList<TRefusal> Flush();
        void ClearAllTriggers();
        void Commit();
        QSqlDatabase &Database() const { return m_db; }

    private:
        void execute(const QString &sql);
        void prepare(const QString &table);
        void insertOne(const QVariantList &values, int tag);
        void writeHeld();

        QSqlDatabase &m_db;
        // the change through the client library, or else through the connection
        std::unique_ptr<TFbChange> m_change;
        std::unique_ptr<TDbTransaction> m_trans;
        QString m_table;
        QList<TBackupColumn> m_columns;
        QStringList m_names; // of m_columns
        std::unique_ptr<TRowWriter> m_insert;
        int m_blockRows = 1; // the rows a block of the table holds (1: one at a time)
        QVariantList m_held; // the values of the rows held for the next block
        QList<int> m_heldTags;
        QList<TRefusal> m_refusals;
    };
};
