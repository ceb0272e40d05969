/*
 * Runs SQL straight through the Firebird C API. Fetch reads rows and merely touches them, Read
 * keeps a table's rows as raw buffers, Reload inserts such buffers again and Execute runs one
 * statement. They share one attachment, one transaction handle and one status vector in TImpl, so
 * one call must finish before the next begins. Preparing comes first, since it fills the
 * descriptors from which binding and row layout are built. An engine error becomes a
 * std::runtime_error, and the transaction it happened in is rolled back.
 */
#include "FbFloor.h"

#include "DatabaseSetup.h"

#include <QDateTime>
#include <cstring>
#include <ibase.h>
#include <stdexcept>

namespace {

// A status vector holds an error when its first element is 1 and its second is not 0. Each
// fb_interpret call moves p on by one message, so the exception's text chains them all after
// `what`.
void check(const ISC_STATUS *status, const char *what)
{
    if (status[0] != 1 || status[1] == 0)
        return;
    std::string text = what;
    char buffer[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p))
        text += std::string(" - ") + buffer;
    throw std::runtime_error(text);
}

// An input variable given a value of fixed size (a number or a timestamp) as
// that SQL type, nullable, the value's bytes in `bytes`.
template <typename T>
void bindFixed(XSQLVAR &v, std::vector<char> &bytes, short sqlType, const T &value)
{
    // The low bit of sqltype marks a variable as nullable: SQL_INT64, 580, becomes 581.
    v.sqltype = short(sqlType | 1);
    v.sqlscale = 0;
    v.sqllen = short(sizeof value);
    bytes.resize(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
}

// An XSQLDA of n variables.
struct TSqlda
{
    std::vector<char> memory;
    XSQLDA *da = nullptr;
    explicit TSqlda(int n = 1) { resize(n); }
    void resize(int n)
    {
        // This clears the old descriptions and may move the block, so da is set again and the
        // statement has to be described anew after a resize.
        memory.assign(XSQLDA_LENGTH(n), 0);
        da = reinterpret_cast<XSQLDA *>(memory.data());
        da->version = SQLDA_VERSION1;
        da->sqln = short(n);
    }
};

// Room for one row of described columns: each value at its offset, then its
// null flag; the variables point into `row`.
struct TRowLayout
{
    TSqlda sqlda;
    std::vector<size_t> data, nulls;
    size_t size = 0;

    void build()
    {
        XSQLDA *da = sqlda.da;
        data.clear();
        nulls.clear();
        size = 0;
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            size_t length = size_t(v.sqllen);
            // A varying value starts with a two-byte length that sqllen leaves out.
            if ((v.sqltype & ~1) == SQL_VARYING)
                length += sizeof(short);
            // Values start at multiples of 8 and null flags at multiples of 2. A varying column of
            // 5 bytes followed by a 64-bit integer gives: value at 0, 7 bytes long, flag at 8;
            // next value at 16, flag at 24, row size 26.
            size = (size + 7) & ~size_t(7);
            data.push_back(size);
            size += length;
            size = (size + 1) & ~size_t(1);
            nulls.push_back(size);
            size += sizeof(short);
            v.sqltype |= 1; // every column may be null
        }
    }
    void point(char *row) const
    {
        XSQLDA *da = sqlda.da;
        for (int i = 0; i < da->sqld; ++i) {
            da->sqlvar[i].sqldata = row + data[size_t(i)];
            da->sqlvar[i].sqlind = reinterpret_cast<short *>(row + nulls[size_t(i)]);
        }
    }
};

// Reads the first byte of every value that is not null, so that the fetched row is really used. A
// negative indicator means null, and such a value's bytes mean nothing.
qint64 touch(const XSQLDA *da)
{
    qint64 sum = 0;
    for (int i = 0; i < da->sqld; ++i) {
        const XSQLVAR &v = da->sqlvar[i];
        if (*v.sqlind < 0)
            continue;
        sum += static_cast<unsigned char>(v.sqldata[0]);
    }
    return sum;
}

} // namespace

struct TFbFloor::TImpl
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Being volatile, it keeps the compiler from dropping the reads whose sum is stored here.
    volatile qint64 sink = 0;

    void begin()
    {
        isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
        check(status, "start transaction");
    }
    void commit()
    {
        isc_commit_transaction(status, &tr);
        check(status, "commit");
    }
    void rollback()
    {
        // A successful commit sets the handle to 0, so a rollback after it does nothing. The
        // handle is cleared even when the rollback fails, because the next transaction must start
        // from 0.
        if (tr)
            isc_rollback_transaction(status, &tr);
        tr = 0;
    }

    // A prepared statement with its input values bound.
    struct TStatement
    {
        isc_stmt_handle handle = 0;
        TSqlda in, out;
        std::vector<std::vector<char>> inData;
        std::vector<short> inNull;
    };

    void prepare(TStatement &s, const QByteArray &sql)
    {
        isc_dsql_allocate_statement(status, &db, &s.handle);
        check(status, "allocate");
        isc_dsql_prepare(status, &tr, &s.handle, 0, sql.constData(), SQL_DIALECT_V6, s.out.da);
        check(status, sql.constData());
        // The descriptor first has room for one column, and sqld tells how many there are. For 12
        // columns sqld is 12 and sqln 1, so it is enlarged and described a second time; the input
        // side below works alike.
        if (s.out.da->sqld > s.out.da->sqln) {
            s.out.resize(s.out.da->sqld);
            isc_dsql_describe(status, &s.handle, SQL_DIALECT_V6, s.out.da);
            check(status, "describe");
        }
        isc_dsql_describe_bind(status, &s.handle, SQL_DIALECT_V6, s.in.da);
        check(status, "describe bind");
        if (s.in.da->sqld > s.in.da->sqln) {
            s.in.resize(s.in.da->sqld);
            isc_dsql_describe_bind(status, &s.handle, SQL_DIALECT_V6, s.in.da);
            check(status, "describe bind");
        }
    }

    void bind(TStatement &s, const QVariantList &values)
    {
        XSQLDA *da = s.in.da;
        if (values.size() != da->sqld)
            throw std::runtime_error("values do not match the statement");
        // Both vectors get their full size before the loop, because the descriptor keeps pointers
        // into them; growing them later, or ending the statement's life before the execution,
        // would leave those pointers dangling.
        s.inData.assign(size_t(da->sqld), {});
        s.inNull.assign(size_t(da->sqld), 0);
        for (int i = 0; i < da->sqld; ++i) {
            XSQLVAR &v = da->sqlvar[i];
            const QVariant &value = values.at(i);
            std::vector<char> &bytes = s.inData[size_t(i)];
            v.sqlind = &s.inNull[size_t(i)];
            v.sqltype |= 1;
            if (value.isNull()) {
                // An indicator of -1 says null; the eight bytes only give sqldata somewhere to
                // point.
                s.inNull[size_t(i)] = -1;
                bytes.resize(8);
                v.sqldata = bytes.data();
                continue;
            }
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
                bindFixed(v, bytes, SQL_INT64, ISC_INT64(value.toLongLong()));
                break;
            case QMetaType::Double:
                bindFixed(v, bytes, SQL_DOUBLE, value.toDouble());
                break;
            case QMetaType::QDateTime:
            case QMetaType::QDate: {
                const QDateTime dt = value.toDateTime();
                struct tm t
                {
                };
                // struct tm counts years from 1900 and months from 0, so 06/30/2023 becomes 123, 5
                // and 30. A plain date gets the time 00:00:00.
                t.tm_year = dt.date().year() - 1900;
                t.tm_mon = dt.date().month() - 1;
                t.tm_mday = dt.date().day();
                t.tm_hour = dt.time().hour();
                t.tm_min = dt.time().minute();
                t.tm_sec = dt.time().second();
                ISC_TIMESTAMP ts{};
                isc_encode_timestamp(&t, &ts);
                bindFixed(v, bytes, SQL_TIMESTAMP, ts);
                break;
            }
            default: {
                const QByteArray text = value.toString().toUtf8();
                // The length of SQL_TEXT counts UTF-8 bytes, not characters, and leaves out the
                // zero added below, which gives even an empty text a byte to point at.
                v.sqltype = SQL_TEXT | 1;
                v.sqllen = short(text.size());
                bytes.assign(text.begin(), text.end());
                bytes.push_back(0);
                break;
            }
            }
            // The address is taken only here, since filling the vector above may have moved its
            // bytes.
            v.sqldata = bytes.data();
        }
    }

    // Executes the statement with these input values and fetches every row into
    // `out`, calling row() after each.
    template <typename F> void executeEach(TStatement &s, XSQLDA *in, XSQLDA *out, F row)
    {
        isc_dsql_execute(status, &tr, &s.handle, SQL_DIALECT_V6, in);
        check(status, "execute");
        for (;;) {
            const ISC_STATUS r = isc_dsql_fetch(status, &s.handle, SQL_DIALECT_V6, out);
            // A fetch returns 100 after the last row, which is no error. Each fetch overwrites the
            // same buffer, so row() has to use or copy the values at once.
            if (r == 100)
                break;
            check(status, "fetch");
            row();
        }
    }

    void drop(TStatement &s)
    {
        if (s.handle)
            isc_dsql_free_statement(status, &s.handle, DSQL_drop);
        // Clearing the handle makes a second call harmless: when the commit in withStatement
        // throws, the statement has been dropped already and is dropped again by the catch.
        s.handle = 0;
    }

    // Runs work on a new statement in a transaction of its own: committed after it,
    // rolled back when it throws; the statement is dropped either way.
    template <typename F> void withStatement(F work)
    {
        // This stays outside the try, as a transaction that failed to start leaves nothing to roll
        // back.
        begin();
        TStatement s;
        try {
            work(s);
            drop(s);
            commit();
        } catch (...) {
            drop(s);
            rollback();
            throw;
        }
    }
};

TFbFloor::TFbFloor(const QString &databaseFile) : d(std::make_unique<TImpl>())
{
    const QByteArray path = databaseFile.toLocal8Bit();
    const QByteArray user = "SYSDBA";
    const QByteArray password = TDatabaseSetup::DefaultDatabasePassword().toUtf8();
    const QByteArray charset = "UTF8";
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    const auto add = [&dpb](char tag, const QByteArray &value) {
        dpb += tag;
        // An entry is a tag, a one-byte length and the value, so the user name takes 1 + 1 + 6 = 8
        // bytes and no value may exceed 255.
        dpb += char(value.size());
        dpb += value;
    };
    add(isc_dpb_user_name, user);
    add(isc_dpb_password, password);
    add(isc_dpb_lc_ctype, charset);
    isc_attach_database(d->status, 0, path.constData(), &d->db, short(dpb.size()), dpb.constData());
    check(d->status, "attach");
}

TFbFloor::~TFbFloor()
{
    // The engine refuses to detach while a transaction is open, so that is ended first.
    d->rollback();
    if (d->db)
        isc_detach_database(d->status, &d->db);
}

qint64 TFbFloor::Fetch(const QString &sql, const QVariantList &values)
{
    qint64 rows = 0;
    d->withStatement([&](TImpl::TStatement &s) {
        d->prepare(s, sql.toUtf8());
        d->bind(s, values);
        TRowLayout layout;
        // Moving hands over the vector's heap block, so the da pointer stays valid. Copying a
        // TSqlda would leave da pointing into the source's memory.
        layout.sqlda = std::move(s.out);
        layout.build();
        std::vector<char> row(layout.size);
        layout.point(row.data());
        qint64 sum = 0;
        d->executeEach(s, s.in.da, layout.sqlda.da, [&] {
            sum += touch(layout.sqlda.da);
            ++rows;
        });
        d->sink = sum;
    });
    return rows;
}

TFbFloor::TTable TFbFloor::Read(const QString &table, const QString &orderBy)
{
    TTable out;
    out.name = table;
    d->withStatement([&](TImpl::TStatement &s) {
        d->prepare(
            s, (QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + orderBy)
                   .toUtf8());
        // The layout travels with the table, because Reload needs its offsets and types to make
        // sense of the raw rows.
        auto layout = std::make_shared<TRowLayout>();
        layout->sqlda = std::move(s.out);
        layout->build();
        QStringList names;
        for (int i = 0; i < layout->sqlda.da->sqld; ++i) {
            const XSQLVAR &v = layout->sqlda.da->sqlvar[i];
            names << QString::fromUtf8(v.sqlname, v.sqlname_length);
        }
        out.columns = names.join(QStringLiteral(", "));
        QByteArray row(qsizetype(layout->size), 0);
        layout->point(row.data());
        // The constructor with pointer and size makes a deep copy; a plain QByteArray copy would
        // share the buffer into which the engine writes the next row.
        d->executeEach(s, nullptr, layout->sqlda.da,
                       [&] { out.rows.push_back(QByteArray(row.constData(), row.size())); });
        out.layout = layout;
    });
    return out;
}

void TFbFloor::Reload(const QString &first, const std::vector<TTable> &tables)
{
    d->begin();
    try {
        // This runs in the same transaction as the inserts, so whatever it changes is undone when
        // a row fails.
        isc_dsql_execute_immediate(d->status, &d->db, &d->tr, 0, first.toUtf8().constData(),
                                   SQL_DIALECT_V6, nullptr);
        check(d->status, "first statement");
        for (const TTable &t : tables) {
            const auto *layout = static_cast<const TRowLayout *>(t.layout.get());
            QStringList marks;
            for (int i = 0; i < layout->sqlda.da->sqld; ++i)
                marks << QStringLiteral("?");
            TImpl::TStatement s;
            d->prepare(s, QStringLiteral("insert into %1 (%2) values (%3)")
                              .arg(t.name, t.columns, marks.join(QStringLiteral(", ")))
                              .toUtf8());
            // the values go in as they came out: the same types and lengths
            XSQLDA *in = s.in.da;
            const XSQLDA *out = layout->sqlda.da;
            for (int i = 0; i < in->sqld; ++i) {
                // The types copied here already have the nullable bit set by build(), so the
                // engine looks at the null flags stored in the rows.
                in->sqlvar[i].sqltype = out->sqlvar[i].sqltype;
                in->sqlvar[i].sqllen = out->sqlvar[i].sqllen;
                in->sqlvar[i].sqlscale = out->sqlvar[i].sqlscale;
                in->sqlvar[i].sqlsubtype = out->sqlvar[i].sqlsubtype;
            }
            for (const QByteArray &row : t.rows) {
                // The engine only reads input values, so the cast changes nothing in the table,
                // and the rows go in without being copied; just the pointers move from row to row.
                char *base = const_cast<char *>(row.constData());
                for (int i = 0; i < in->sqld; ++i) {
                    in->sqlvar[i].sqldata = base + layout->data[size_t(i)];
                    in->sqlvar[i].sqlind =
                        reinterpret_cast<short *>(base + layout->nulls[size_t(i)]);
                }
                isc_dsql_execute(d->status, &d->tr, &s.handle, SQL_DIALECT_V6, in);
                check(d->status, "insert");
            }
            d->drop(s);
        }
        d->commit();
    } catch (...) {
        d->rollback();
        throw;
    }
}

void TFbFloor::Execute(const QString &sql, const QVariantList &values)
{
    d->begin();
    // Declared before the try so that the catch can still drop it; a handle of 0 tells drop that
    // nothing was allocated.
    TImpl::TStatement s;
    try {
        d->prepare(s, sql.toUtf8());
        d->bind(s, values);
        isc_dsql_execute(d->status, &d->tr, &s.handle, SQL_DIALECT_V6, s.in.da);
        check(d->status, "execute");
        d->drop(s);
        d->commit();
    } catch (...) {
        d->drop(s);
        d->rollback();
        throw;
    }
}
