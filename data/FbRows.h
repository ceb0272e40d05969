#pragma once
#include <QByteArrayView>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

// The rows of one statement read straight through the engine's client library on
// the connection's own attachment: what a backup or an export reads by the hundred
// thousand, without a QVariant per value on the way. The reader runs in a read-only
// snapshot transaction of its own, so it sees what is committed; Open() gives none
// while a change of the program is open on the connection (its rows must be read
// through it) or when the connection is not an embedded Firebird one.
// Failures throw TDbError with the engine's message.
class TFbRows
{
public:
    static std::unique_ptr<TFbRows> Open(const QSqlDatabase &db);
    ~TFbRows(); // ends the transaction (nothing was written)
    TFbRows(const TFbRows &) = delete;
    TFbRows &operator=(const TFbRows &) = delete;

    // The values are all of the kinds Execute binds (null, text, whole numbers,
    // booleans, doubles, dates and timestamps).
    static bool Binds(const QVariantList &values);
    // Prepares and runs a statement with its values in the order of its "?" (as
    // Binds() says); the rows before are dropped.
    void Execute(const QString &sql, const QVariantList &values = {});
    bool Next();
    // Frees the statement.
    void Close();

    enum class TType { Integer, Float, Timestamp, Date, Text, Other };
    int ColumnCount() const;
    // The column's name as the statement gives it (its alias).
    QString ColumnName(int column) const;
    TType Type(int column) const;

    // The current row's values.
    bool IsNull(int column) const;
    // As QSqlQuery::value gives it: int for SMALLINT and INTEGER, qlonglong for
    // BIGINT, double, QDateTime, QDate, QString.
    QVariant Value(int column) const;
    qint64 Integer(int column) const;
    double Float(int column) const;
    // A text's UTF-8 bytes (a CHAR with its padding, as the engine pads it).
    QByteArrayView TextBytes(int column) const;
    // A timestamp or date: its day, and a timestamp's milliseconds into that day.
    qint64 JulianDay(int column) const;
    int MSecsOfDay(int column) const;

private:
    TFbRows();
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

// One change written straight through the engine's client library on the
// connection's own attachment, in a transaction of its own that only Commit()
// keeps: a restore's hundreds of thousands of rows, each bound as the connection's
// query binds it (a text cut to the width the engine gives its value). Begin()
// gives none while a change of the program is open on the connection or when the
// connection is not an embedded Firebird one. Failures throw TDbError with the
// engine's message.
class TFbChange
{
public:
    static std::unique_ptr<TFbChange> Begin(const QSqlDatabase &db);
    ~TFbChange(); // rolls back what was not committed
    TFbChange(const TFbChange &) = delete;
    TFbChange &operator=(const TFbChange &) = delete;

    // A statement without values or rows.
    void Execute(const QString &sql);
    // The statement Run() runs in a slot (the one before in it is dropped); a change
    // holds a statement in each slot it was given.
    void Prepare(const QString &sql, int slot = 0);
    // The values the statement of a slot takes.
    int Values(int slot = 0) const;
    // Runs the statement of a slot with its values; empty when done, else the
    // engine's reason (the transaction stays usable: only that statement is undone).
    // A whole number its parameter cannot hold is refused, never narrowed.
    QString Run(const QVariantList &values, int slot = 0);
    void Commit();

    // The statements every change of the process has executed (each one request:
    // a round trip when the books are on a Firebird server).
    static quint64 StatementsExecuted();

private:
    TFbChange();
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
