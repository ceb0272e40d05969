#pragma once
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// The one place that writes a row of a table: an INSERT of the columns given, or an
// UPDATE of the columns given on the row its key columns name. Every value goes in as
// a bound parameter; table and column names come from the program's own constants and
// are checked to be plain upper-case names (A-Z, 0-9, _), so no text from outside can
// ever become part of a statement. A name that is not one throws TDbError before
// anything is run. Database errors pass on as TDbError.
class TRowWriter
{
public:
    using TColumnValues = QList<QPair<QString, QVariant>>;

    TRowWriter(const QSqlDatabase &db, const QString &table, const QStringList &keyColumns = {});
    ~TRowWriter();
    TRowWriter(const TRowWriter &) = delete;
    TRowWriter &operator=(const TRowWriter &) = delete;

    // Stores a new row of the columns given. Writing many rows with the same columns
    // prepares the statement once.
    void Insert(const TColumnValues &values);
    void Insert(const QStringList &columns, const QVariantList &values);
    // Prepares the insert of these columns now (for a caller that tells a statement
    // the database will not take from a row it refuses).
    void PrepareInsert(const QStringList &columns) { (void)prepared(false, columns); }
    // Sets the columns given on the row whose key columns hold keyValues (in the order
    // of the key columns); the rows changed (0 when no row has that key).
    int Update(const TColumnValues &values, const QVariantList &keyValues);

    // The statements, for a reader of the log or a test.
    static QString InsertSql(const QString &table, const QStringList &columns);
    static QString UpdateSql(const QString &table, const QStringList &columns,
                             const QStringList &keyColumns);
    // A plain upper-case name: a letter, then letters, digits or '_'.
    static bool IsPlainName(const QString &name);

private:
    QSqlQuery &prepared(bool update, const QStringList &columns);

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_keys;
    // the statement prepared last, and what it writes
    std::unique_ptr<QSqlQuery> m_query;
    bool m_update = false;
    QStringList m_columns;
};
