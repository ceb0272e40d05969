#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// The floor of a benchmark: the engine's own client library (libfbclient, the
// isc_* calls of ibase.h) fetching or inserting the same rows the program does,
// with nothing of Qt or the program in between. A connection of its own on the
// open database file (embedded attachments of one process share the engine).
class TFbFloor
{
public:
    // Attaches as the program does (SYSDBA, the database password, UTF8); throws
    // std::runtime_error with the library's message.
    explicit TFbFloor(const QString &databaseFile);
    ~TFbFloor();
    TFbFloor(const TFbFloor &) = delete;
    TFbFloor &operator=(const TFbFloor &) = delete;

    // Prepares, binds (int, double, text, date and timestamp values), executes and
    // fetches every row of one statement in a transaction of its own, each value
    // touched once. Returns the rows.
    qint64 Fetch(const QString &sql, const QVariantList &values = {});

    // The rows of a table as the library hands them over, for Reload.
    struct TTable
    {
        QString name;
        QString columns;              // "A, B, C"
        std::vector<QByteArray> rows; // each row's values and null flags, as fetched
        std::shared_ptr<void> layout; // the described columns
    };
    TTable Read(const QString &table, const QString &orderBy);
    // One transaction: runs `first` (a statement without rows, e.g. emptying the
    // books), inserts every row of the tables with one prepared statement each,
    // commits.
    void Reload(const QString &first, const std::vector<TTable> &tables);
    // One statement without rows in a transaction of its own.
    void Execute(const QString &sql, const QVariantList &values = {});

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
