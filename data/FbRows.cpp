/*
 * Runs SQL straight through the Firebird client library on the attachment of an open QSqlDatabase
 * connection, with a transaction separate from the driver's. Open and Begin return null when that
 * attachment cannot be used, and otherwise start the transaction. The reader prepares, describes
 * and binds in Execute; each Next then fills one row buffer, which the column accessors read in
 * place. The writer lays out a slot's buffers once in Prepare, and Run refills and executes them
 * as often as needed until Commit. The attachment is borrowed, never detached here, so the
 * connection must stay open as long as either object lives.
 */
#include "FbRows.h"

#include "DbError.h"
#include "DbTransaction.h"

#include <QDateTime>
#include <QSqlDriver>
#include <atomic>
#include <cstring>
#include <ibase.h>
#include <limits>
#include <vector>

namespace {

// The engine's day 0 (17 Nov 1858) as a Julian day.
constexpr qint64 EngineDayZero = 2400001;

// A day as the engine counts it, and a time stamp in its ten-thousandths of a second.
ISC_DATE engineDate(QDate date)
{
    // 1 Jan 2000 is Julian day 2451545, so the engine's day 51544. JulianDay() adds the same
    // constant back.
    return ISC_DATE(date.toJulianDay() - EngineDayZero);
}

ISC_TIMESTAMP engineTimestamp(const QDateTime &dt)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = engineDate(dt.date());
    // One millisecond is ten engine units: noon is 43,200,000 ms, stored as 432,000,000.
    ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
    return ts;
}

// A value of fixed size into the engine's slot for it.
template <class T> void storeAt(char *at, T value)
{
    // Copied bytewise, since a char buffer may not be written through a pointer of another type.
    std::memcpy(at, &value, sizeof value);
}

// An XSQLDA of n variables.
struct TSqlda
{
    // Owns the block that da points into. Moving a TSqlda keeps that block, so da stays right; a
    // copy's da would still point at the source's memory.
    std::vector<char> memory;
    XSQLDA *da = nullptr;
    explicit TSqlda(int n = 1) { resize(n); }
    void resize(int n)
    {
        // XSQLDA ends in an array of variables, so its size depends on n. Everything described
        // before is wiped, including sqld and the data pointers.
        memory.assign(XSQLDA_LENGTH(n), 0);
        da = reinterpret_cast<XSQLDA *>(memory.data());
        da->version = SQLDA_VERSION1;
        da->sqln = short(n);
    }
};

QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[512];
    const ISC_STATUS *p = status;
    // Each call writes one message of the vector and moves p to the next; it returns 0 when none
    // is left.
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += QString::fromUtf8(buffer);
    }
    return text;
}

bool failed(const ISC_STATUS *status)
{
    // A vector that starts with 1 and then 0 carries no error, though warnings may follow, so
    // those do not count as failure.
    return status[0] == 1 && status[1] != 0;
}

// The attachment of the connection, when the client library may run statements on
// it beside the driver: an open Firebird connection with no change of the program
// open on it. 0 otherwise.
isc_db_handle attachmentOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || db.driverName() != QLatin1String("QIBASE") || TDbTransaction::Active(db))
        return 0;
    const QVariant handle = db.driver()->handle();
    // The driver hands out its handle as an untyped variant; the size must match before its bytes
    // are copied into an isc_db_handle.
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(isc_db_handle))
        return 0;
    isc_db_handle attachment = 0;
    std::memcpy(&attachment, handle.constData(), sizeof attachment);
    return attachment;
}

// Room for the described values of one row (a statement's columns or its
// parameters): each value at its aligned place in `row`, its null flag in `nulls`,
// the variables pointing there. Nullable makes every variable take a null.
void layOut(XSQLDA *da, std::vector<char> &row, std::vector<short> &nulls, bool nullable)
{
    // Offsets are gathered first and turned into pointers only once the buffers have their final
    // size. Resizing row or nulls afterwards would leave sqldata and sqlind dangling.
    std::vector<size_t> offsets;
    size_t size = 0;
    for (int i = 0; i < da->sqld; ++i) {
        const XSQLVAR &v = da->sqlvar[i];
        size_t length = size_t(v.sqllen);
        // A varying text carries a two-byte length before its characters, which sqllen does not
        // count.
        if ((v.sqltype & ~1) == SQL_VARYING)
            length += sizeof(short);
        // Rounds up to a multiple of 8: after a VARCHAR of 10 bytes (12 with its length) the next
        // value starts at 16.
        size = (size + 7) & ~size_t(7);
        offsets.push_back(size);
        size += length;
    }
    row.assign(size + 8, 0);
    nulls.assign(size_t(da->sqld), 0);
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        // The low bit of sqltype says that the null flag counts. Run may send a null for any
        // parameter, so the writer sets it on all; the reader keeps the bits as described, because
        // IsNull tests them.
        if (nullable)
            v.sqltype |= 1;
        v.sqldata = row.data() + offsets[size_t(i)];
        v.sqlind = &nulls[size_t(i)];
    }
}

// What the reader and the writer share: the attachment, their transaction, the
// status of the last call.
struct TFbSession
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;

    void check()
    {
        if (failed(status))
            throw TDbError(statusText(status));
    }
    // Describes the parameters (or, with output, the columns) of a prepared statement
    // into da, grown to their number.
    void describe(isc_stmt_handle &stmt, TSqlda &da, bool output)
    {
        const auto run = [&] {
            if (output)
                isc_dsql_describe(status, &stmt, SQL_DIALECT_V6, da.da);
            else
                isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, da.da);
            check();
        };
        run();
        // The engine reports the full number in sqld even when there is room for fewer. With room
        // for 1 and 5 columns, sqld comes back as 5, the area grows to 5 and a second call fills
        // them all.
        if (da.da->sqld > da.da->sqln) {
            da.resize(da.da->sqld);
            run();
        }
    }
    void prepare(isc_stmt_handle &stmt, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        // The handle lands in the caller's variable before the text is prepared, so when prepare
        // fails a later drop still frees it.
        isc_dsql_allocate_statement(status, &db, &stmt);
        check();
        isc_dsql_prepare(status, &tr, &stmt, 0, text.constData(), SQL_DIALECT_V6, nullptr);
        check();
    }
    void drop(isc_stmt_handle &stmt)
    {
        // The outcome is not checked, so destructors can call this. It overwrites status, so an
        // earlier error must be read first.
        if (stmt)
            isc_dsql_free_statement(status, &stmt, DSQL_drop);
        stmt = 0;
    }
};

} // namespace

// The reader's state. in and inData hold the parameters, out, row and nulls the current row; the
// descriptors point into these vectors, so they must live and keep their size while the statement
// is in use.
struct TFbRows::TImpl : TFbSession
{
    isc_stmt_handle stmt = 0;
    TSqlda in, out;
    std::vector<std::vector<char>> inData;
    std::vector<short> inNull;
    std::vector<char> row;
    std::vector<short> nulls;

    const XSQLVAR &var(int column) const { return out.da->sqlvar[column]; }
    int base(int column) const { return var(column).sqltype & ~1; }

    // Replaces the described parameter types with those of the values given and leaves the
    // conversion to the engine. Must follow describe, which sets sqld.
    void bind(const QVariantList &values)
    {
        XSQLDA *da = in.da;
        if (values.size() != da->sqld)
            throw TDbError(QStringLiteral("The statement takes %1 values, not %2.")
                               .arg(da->sqld)
                               .arg(values.size()));
        inData.assign(size_t(da->sqld), {});
        inNull.assign(size_t(da->sqld), 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            const QVariant &value = values.at(i);
            std::vector<char> &bytes = inData[size_t(i)];
            v.sqlind = &inNull[size_t(i)];
            // The numbers are sent unscaled, so a scale described for a NUMERIC parameter must not
            // be applied to them.
            v.sqlscale = 0;
            const auto put = [&](short type, const void *data, size_t size) {
                v.sqltype = short(type | 1);
                v.sqllen = short(size);
                // At least one byte, so that an empty text still has a valid data pointer.
                bytes.resize(std::max<size_t>(size, 1));
                std::memcpy(bytes.data(), data, size);
            };
            // A null keeps the described type and only gains the nullable bit; the eight zero
            // bytes give sqldata somewhere to point.
            if (value.isNull()) {
                inNull[size_t(i)] = -1;
                bytes.assign(8, 0);
                v.sqltype |= 1;
            } else {
                switch (value.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::LongLong: {
                    const ISC_INT64 n = value.toLongLong();
                    put(SQL_INT64, &n, sizeof n);
                    break;
                }
                case QMetaType::Double:
                case QMetaType::Float: {
                    const double f = value.toDouble();
                    put(SQL_DOUBLE, &f, sizeof f);
                    break;
                }
                case QMetaType::QDate:
                case QMetaType::QDateTime: {
                    // A plain date is sent as a time stamp at midnight.
                    const QDateTime dt = value.typeId() == QMetaType::QDate
                                             ? QDateTime(value.toDate(), QTime(0, 0))
                                             : value.toDateTime();
                    const ISC_TIMESTAMP ts = engineTimestamp(dt);
                    put(SQL_TIMESTAMP, &ts, sizeof ts);
                    break;
                }
                // After the check by Binds only QString comes here, sent as a fixed text of
                // exactly its UTF-8 length.
                default: {
                    const QByteArray text = value.toString().toUtf8();
                    put(SQL_TEXT, text.constData(), size_t(text.size()));
                    break;
                }
                }
            }
            v.sqldata = bytes.data();
        }
    }

    void drop() { TFbSession::drop(stmt); }
};

TFbRows::TFbRows() : d(std::make_unique<TImpl>()) {}

// Tells whether bind has a case for each value. A null passes whatever its type, since only its
// flag is sent.
bool TFbRows::Binds(const QVariantList &values)
{
    for (const QVariant &v : values) {
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QString:
            break;
        default:
            return false;
        }
    }
    return true;
}

std::unique_ptr<TFbRows> TFbRows::Open(const QSqlDatabase &db)
{
    const isc_db_handle attachment = attachmentOf(db);
    if (!attachment)
        return nullptr;
    std::unique_ptr<TFbRows> rows(new TFbRows);
    rows->d->db = attachment;
    // one snapshot of the books, read only
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
    // When the start fails, check throws with tr still 0, and the destructor then has no
    // transaction to end.
    isc_start_transaction(rows->d->status, &rows->d->tr, 1, &rows->d->db, short(sizeof tpb), tpb);
    rows->d->check();
    return rows;
}

TFbRows::~TFbRows()
{
    // The statement goes before the transaction it ran in. A successful commit sets tr to 0, so
    // the rollback below runs only when the commit failed. No status is checked, as a destructor
    // must not throw.
    d->drop();
    if (d->tr)
        isc_commit_transaction(d->status, &d->tr);
    if (d->tr) // a read transaction that could not end
        isc_rollback_transaction(d->status, &d->tr);
}

// Replaces any statement still open, in the same transaction. The order matters: describe needs
// the prepared statement, bind needs the described parameters, and the row buffer must be laid out
// before the first Next.
void TFbRows::Execute(const QString &sql, const QVariantList &values)
{
    if (!Binds(values))
        throw TDbError(QStringLiteral("A value of a kind this reader does not bind."));
    d->drop();
    d->out.resize(1);
    d->in.resize(1);
    d->prepare(d->stmt, sql);
    d->describe(d->stmt, d->out, true);
    d->describe(d->stmt, d->in, false);
    d->bind(values);
    layOut(d->out.da, d->row, d->nulls, false);
    isc_dsql_execute(d->status, &d->tr, &d->stmt, SQL_DIALECT_V6,
                     d->in.da->sqld > 0 ? d->in.da : nullptr);
    d->check();
}

bool TFbRows::Next()
{
    if (!d->stmt)
        return false;
    // Writes over the same row buffer each time, so a view from TextBytes holds only until the
    // next call. 100 is the client library's code for no more rows, not an error.
    const ISC_STATUS r = isc_dsql_fetch(d->status, &d->stmt, SQL_DIALECT_V6, d->out.da);
    if (r == 100)
        return false;
    d->check();
    return true;
}

void TFbRows::Close()
{
    // The transaction stays open, so a further Execute still reads the same snapshot.
    d->drop();
}

int TFbRows::ColumnCount() const
{
    return d->stmt ? d->out.da->sqld : 0;
}

QString TFbRows::ColumnName(int column) const
{
    const XSQLVAR &v = d->var(column);
    // The name is not zero-terminated; its length must be passed.
    return QString::fromUtf8(v.aliasname, v.aliasname_length);
}

TFbRows::TType TFbRows::Type(int column) const
{
    switch (d->base(column)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A NUMERIC or DECIMAL may arrive as a whole number with a negative scale: 12.34 as 1234
        // with scale -2. Reporting it as Integer would lose the decimal point.
        return d->var(column).sqlscale == 0 ? TType::Integer : TType::Other;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return TType::Float;
    case SQL_TIMESTAMP:
        return TType::Timestamp;
    case SQL_TYPE_DATE:
        return TType::Date;
    case SQL_TEXT:
    case SQL_VARYING:
        return TType::Text;
    default:
        return TType::Other;
    }
}

bool TFbRows::IsNull(int column) const
{
    return (d->var(column).sqltype & 1) && *d->var(column).sqlind < 0;
}

// Gives the stored number without regard to scale or null, and 0 for types that are not whole
// numbers. Callers check Type and IsNull first.
qint64 TFbRows::Integer(int column) const
{
    const XSQLVAR &v = d->var(column);
    switch (d->base(column)) {
    case SQL_SHORT: {
        short n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    case SQL_LONG: {
        ISC_LONG n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    case SQL_INT64: {
        ISC_INT64 n;
        std::memcpy(&n, v.sqldata, sizeof n);
        return n;
    }
    default:
        return 0;
    }
}

double TFbRows::Float(int column) const
{
    const XSQLVAR &v = d->var(column);
    if (d->base(column) == SQL_FLOAT) {
        float f;
        std::memcpy(&f, v.sqldata, sizeof f);
        return double(f);
    }
    // Anything but SQL_FLOAT is read as eight bytes of double, so call this only for columns of
    // TType::Float.
    double f;
    std::memcpy(&f, v.sqldata, sizeof f);
    return f;
}

QByteArrayView TFbRows::TextBytes(int column) const
{
    const XSQLVAR &v = d->var(column);
    if (d->base(column) == SQL_VARYING) {
        short length;
        std::memcpy(&length, v.sqldata, sizeof length);
        return QByteArrayView(v.sqldata + sizeof(short), length);
    }
    // A CHAR column comes at its full width, trailing blanks included.
    return QByteArrayView(v.sqldata, v.sqllen);
}

qint64 TFbRows::JulianDay(int column) const
{
    ISC_DATE date;
    std::memcpy(&date, d->var(column).sqldata, sizeof date); // first in a timestamp
    return EngineDayZero + date;
}

int TFbRows::MSecsOfDay(int column) const
{
    if (d->base(column) != SQL_TIMESTAMP)
        return 0;
    ISC_TIMESTAMP ts;
    std::memcpy(&ts, d->var(column).sqldata, sizeof ts);
    return int(ts.timestamp_time / 10);
}

QVariant TFbRows::Value(int column) const
{
    // Handled before the types, so a null never reaches the throw below, even in a column whose
    // values cannot be read.
    if (IsNull(column)) {
        // a null of the column's type, as the connection's query gives it
        switch (d->base(column)) {
        case SQL_SHORT:
        case SQL_LONG:
            return QVariant(QMetaType(QMetaType::Int));
        case SQL_INT64:
            return QVariant(QMetaType(QMetaType::LongLong));
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return QVariant(QMetaType(QMetaType::Double));
        case SQL_TIMESTAMP:
            return QVariant(QMetaType(QMetaType::QDateTime));
        case SQL_TYPE_DATE:
            return QVariant(QMetaType(QMetaType::QDate));
        default:
            return QVariant(QMetaType(QMetaType::QString));
        }
    }
    switch (d->base(column)) {
    case SQL_SHORT:
    case SQL_LONG:
        if (d->var(column).sqlscale == 0)
            return int(Integer(column));
        // Scaled numbers leave the switch here and end in the throw, rather than being returned
        // without their decimals.
        break;
    case SQL_INT64:
        if (d->var(column).sqlscale == 0)
            return qlonglong(Integer(column));
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return Float(column);
    case SQL_TIMESTAMP:
        return QDateTime(QDate::fromJulianDay(JulianDay(column)),
                         QTime(0, 0).addMSecs(MSecsOfDay(column)));
    case SQL_TYPE_DATE:
        return QDate::fromJulianDay(JulianDay(column));
    case SQL_TEXT:
    case SQL_VARYING: {
        const QByteArrayView bytes = TextBytes(column);
        return QString::fromUtf8(bytes.data(), bytes.size());
    }
    default:
        break;
    }
    throw TDbError(
        QStringLiteral("Column %1 has a type this reader does not read.").arg(ColumnName(column)));
}

// ---- TFbChange ----------------------------------------------------------------------------

namespace {
// Shared by all TFbChange objects, hence atomic. It counts attempts: Execute and Run raise it
// before the engine answers, while Prepare and values refused in Run do not.
std::atomic<quint64> statementsExecuted{0};
}

quint64 TFbChange::StatementsExecuted()
{
    return statementsExecuted.load();
}

// A prepared statement of the change with room for its values.
struct TFbPrepared
{
    isc_stmt_handle stmt = 0;
    TSqlda in;
    std::vector<char> buffer;
    std::vector<short> nulls;
};

struct TFbChange::TImpl : TFbSession
{
    // Indexed by slot number; a zero stmt marks an empty slot.
    std::vector<TFbPrepared> statements;

    // The reference holds until Prepare grows the vector.
    TFbPrepared &slot(int n)
    {
        if (n < 0 || size_t(n) >= statements.size() || !statements[size_t(n)].stmt)
            throw TDbError(QStringLiteral("No statement prepared in slot %1.").arg(n));
        return statements[size_t(n)];
    }
    void dropAll()
    {
        for (TFbPrepared &p : statements)
            drop(p.stmt);
    }
};

TFbChange::TFbChange() : d(std::make_unique<TImpl>()) {}

std::unique_ptr<TFbChange> TFbChange::Begin(const QSqlDatabase &db)
{
    const isc_db_handle attachment = attachmentOf(db);
    if (!attachment)
        return nullptr;
    std::unique_ptr<TFbChange> change(new TFbChange);
    change->d->db = attachment;
    // the engine's default, as the connection's own transactions
    isc_start_transaction(change->d->status, &change->d->tr, 1, &change->d->db, 0, nullptr);
    change->d->check();
    return change;
}

TFbChange::~TFbChange()
{
    d->dropAll();
    // Whatever was not committed is undone here. After a successful Commit tr is 0 and nothing
    // happens.
    if (d->tr)
        isc_rollback_transaction(d->status, &d->tr);
}

void TFbChange::Execute(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    ++statementsExecuted;
    isc_dsql_execute_immediate(d->status, &d->db, &d->tr, 0, text.constData(), SQL_DIALECT_V6,
                               nullptr);
    d->check();
}

void TFbChange::Prepare(const QString &sql, int slot)
{
    if (slot < 0)
        throw TDbError(QStringLiteral("No statement slot %1.").arg(slot));
    // Preparing slot 3 first makes four entries, 0 to 2 empty. Growing moves the existing ones,
    // and moved vectors keep their memory, so the pointers inside their descriptors stay valid.
    if (size_t(slot) >= d->statements.size())
        d->statements.resize(size_t(slot) + 1);
    TFbPrepared &p = d->statements[size_t(slot)];
    d->drop(p.stmt);
    d->prepare(p.stmt, sql);
    p.in.resize(1);
    d->describe(p.stmt, p.in, false);
    // room for each value as the engine describes it, and its null flag
    layOut(p.in.da, p.buffer, p.nulls, true);
}

int TFbChange::Values(int slot) const
{
    return d->slot(slot).in.da->sqld;
}

// Returns the engine's message when the statement fails, empty on success, so the caller can
// decide per row whether to go on; the transaction stays open. A wrong count, an empty slot or an
// unsupported type throws instead.
QString TFbChange::Run(const QVariantList &values, int slot)
{
    TFbPrepared &p = d->slot(slot);
    XSQLDA *da = p.in.da;
    if (values.size() != da->sqld)
        throw TDbError(QStringLiteral("The statement takes %1 values, not %2.")
                           .arg(da->sqld)
                           .arg(values.size()));
    // a whole number the slot cannot hold is refused as the engine refuses it
    const auto outOfRange = [] {
        return QStringLiteral("arithmetic exception, numeric overflow, or string truncation - "
                              "numeric value is out of range");
    };
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &v = da->sqlvar[i];
        const QVariant &value = values.at(i);
        // The flag is written either way, because the buffers are reused and the run before may
        // have left the opposite.
        if (value.isNull()) {
            *v.sqlind = -1;
            continue;
        }
        *v.sqlind = 0;
        char *at = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_VARYING: {
            // cut to the width the engine gives the value, as the connection's query does
            const QByteArray text = value.toString().toUtf8();
            const short length = short(std::min<qsizetype>(text.size(), v.sqllen));
            std::memcpy(at, &length, sizeof length);
            std::memcpy(at + sizeof length, text.constData(), size_t(length));
            break;
        }
        case SQL_TEXT: {
            // Pads or cuts to exactly sqllen bytes, so the copy below stays within both buffers:
            // "AB" for a CHAR of 4 bytes becomes "AB" and two blanks.
            const QByteArray text = value.toString().toUtf8().leftJustified(v.sqllen, ' ', true);
            std::memcpy(at, text.constData(), size_t(v.sqllen));
            break;
        }
        case SQL_SHORT:
        case SQL_LONG: {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            const bool isShort = (v.sqltype & ~1) == SQL_SHORT;
            const qlonglong lowest =
                isShort ? std::numeric_limits<short>::min() : std::numeric_limits<ISC_LONG>::min();
            const qlonglong highest =
                isShort ? std::numeric_limits<short>::max() : std::numeric_limits<ISC_LONG>::max();
            // Without this the cast would wrap: 40000 for a SMALLINT would be stored as -25536.
            // Text that is no whole number is refused too, through ok.
            if (!ok || n < lowest || n > highest)
                return outOfRange();
            if (isShort)
                storeAt(at, short(n));
            else
                storeAt(at, ISC_LONG(n));
            break;
        }
        case SQL_INT64:
            storeAt(at, ISC_INT64(value.toLongLong()));
            break;
        case SQL_FLOAT:
            storeAt(at, float(value.toDouble()));
            break;
        case SQL_DOUBLE:
            storeAt(at, value.toDouble());
            break;
        case SQL_TIMESTAMP:
            storeAt(at, engineTimestamp(value.toDateTime()));
            break;
        case SQL_TYPE_DATE:
            storeAt(at, engineDate(value.toDate()));
            break;
        default:
            throw TDbError(QStringLiteral("A value of a type this writer does not bind."));
        }
    }
    ++statementsExecuted;
    isc_dsql_execute(d->status, &d->tr, &p.stmt, SQL_DIALECT_V6, da);
    return failed(d->status) ? statusText(d->status).trimmed() : QString();
}

void TFbChange::Commit()
{
    // Statements are freed first, as in the destructor, and their slots count as empty afterwards.
    // If the commit fails, check throws with tr still set and the destructor rolls back.
    d->dropAll();
    isc_commit_transaction(d->status, &d->tr);
    d->check();
}
