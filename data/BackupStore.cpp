#include "BackupStore.h"

#include "DbError.h"
#include "IndexStatistics.h"

#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <limits>

namespace {
struct TTableDef
{
    const char *name;
    const char *order;
};
// The tables in file order, each with the order of its rows.
const TTableDef TableDefs[] = {
    {"ORGS", "FILERID"},
    {"NAMELIST", "FILERID, NAMEID"},
    {"TRANSACT", "FILERID, TRANSID"},
};

const TTableDef &tableDef(const QString &table)
{
    for (const TTableDef &def : TableDefs)
        if (table == QLatin1String(def.name))
            return def;
    throw TDbError(QStringLiteral("Unknown table: ") + table);
}

TBackupColumn::TKind kindOf(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TBackupColumn::TKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TBackupColumn::TKind::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return TBackupColumn::TKind::Timestamp;
    default:
        return TBackupColumn::TKind::Text;
    }
}

void execute(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    DbPrepare(q, sql);
    DbExec(q);
}
} // namespace

const QStringList &TBackupStore::Tables()
{
    static const QStringList tables = [] {
        QStringList t;
        for (const TTableDef &def : TableDefs)
            t << QLatin1String(def.name);
        return t;
    }();
    return tables;
}

QList<TBackupColumn> TBackupStore::Columns(const QSqlDatabase &db, const QString &table)
{
    tableDef(table); // only the tables of the file
    const QSqlRecord rec = db.record(table);
    if (rec.isEmpty()) {
        // the engine's own words where it has some (the connection is gone)
        QSqlQuery probe(db);
        DbPrepare(probe, QStringLiteral("select first 0 * from ") + table);
        throw TDbError(QStringLiteral("Table not found: ") + table);
    }
    QList<TBackupColumn> columns;
    columns.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        TBackupColumn c;
        c.name = f.name().toUpper();
        c.kind = kindOf(f.metaType().id());
        c.required = f.requiredStatus() == QSqlField::Required;
        // one byte a character in the database's Windows-1252
        if (c.kind == TBackupColumn::TKind::Text && f.length() > 0)
            c.size = f.length();
        // the driver gives an integer column's length in bytes
        if (c.kind == TBackupColumn::TKind::Integer) {
            const int bits = f.length() == 2 ? 16 : f.length() == 4 ? 32 : 64;
            c.highest =
                bits == 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bits - 1)) - 1;
            c.lowest = -c.highest - 1;
        }
        columns << c;
    }
    return columns;
}

QVariant TBackupStore::Null(const TBackupColumn &)
{
    // A typed QVariant holds its type's default value (0, the zero date), which the
    // driver would store: only an empty QVariant goes in as null.
    return QVariant();
}

// ---- TSnapshot ----------------------------------------------------------------------------

TBackupStore::TSnapshot::TSnapshot(QSqlDatabase &db) : m_db(db), m_rows(TFbRows::Open(db))
{
    if (!m_rows)
        m_trans = std::make_unique<TDbTransaction>(db);
}

TBackupStore::TSnapshot::~TSnapshot()
{
    m_query.reset();
}

int TBackupStore::TSnapshot::Count(const QString &table)
{
    tableDef(table);
    if (m_counts.isEmpty()) {
        QStringList counts;
        for (const TTableDef &def : TableDefs)
            counts << QStringLiteral("(select count(*) from %1)").arg(QLatin1String(def.name));
        const QString sql =
            QStringLiteral("select %1 from RDB$DATABASE").arg(counts.join(QStringLiteral(", ")));
        if (m_rows) {
            m_rows->Execute(sql);
            if (m_rows->Next())
                for (int i = 0; i < m_rows->ColumnCount(); ++i)
                    m_counts << int(m_rows->Integer(i));
            m_rows->Close();
        } else {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            DbPrepare(q, sql);
            DbExec(q);
            if (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    m_counts << q.value(i).toInt();
        }
        if (m_counts.size() != Tables().size())
            throw TDbError(QStringLiteral("The tables could not be counted."));
    }
    return m_counts.at(Tables().indexOf(table));
}

void TBackupStore::TSnapshot::Open(const QString &table)
{
    const TTableDef &def = tableDef(table);
    m_columns = Columns(m_db, table);
    QStringList names;
    for (const TBackupColumn &c : std::as_const(m_columns))
        names << c.name;
    const QString sql = QStringLiteral("select %1 from %2 order by %3")
                            .arg(names.join(QStringLiteral(", ")), table, QLatin1String(def.order));
    if (m_rows) {
        m_rows->Execute(sql);
        return;
    }
    m_query = std::make_unique<QSqlQuery>(m_db);
    m_query->setForwardOnly(true);
    DbPrepare(*m_query, sql);
    DbExec(*m_query);
}

bool TBackupStore::TSnapshot::Next()
{
    if (!m_query && m_rows)
        return m_rows->Next();
    if (!m_query)
        return false;
    if (m_query->next())
        return true;
    if (m_query->lastError().isValid())
        throw TDbError(DbErrorText(m_query->lastError()));
    return false;
}

QVariant TBackupStore::TSnapshot::Value(int column) const
{
    return m_query ? m_query->value(column) : m_rows->Value(column);
}

void TBackupStore::TSnapshot::Close()
{
    m_query.reset();
    if (m_rows)
        m_rows->Close();
}

void TBackupStore::TSnapshot::Finish()
{
    m_query.reset();
    m_rows.reset();
    if (m_trans)
        m_trans->Commit();
    m_trans.reset();
}

// ---- TReload ------------------------------------------------------------------------------

TBackupStore::TReload::TReload(QSqlDatabase &db) : m_db(db), m_change(TFbChange::Begin(db))
{
    if (m_change)
        return;
    m_trans = std::make_unique<TDbTransaction>(db);
    if (!m_trans->Owner())
        throw TDbError(QStringLiteral("A restore cannot run inside another change."));
}

void TBackupStore::TReload::execute(const QString &sql)
{
    if (m_change)
        m_change->Execute(sql);
    else
        ::execute(m_db, sql);
}

TBackupStore::TReload::~TReload()
{
    m_insert.reset();
}

void TBackupStore::TReload::DeleteAll()
{
    execute(QStringLiteral("Execute Procedure DeleteAll"));
}

namespace {

// The slots of the restore's statements: one row, and a block of rows.
constexpr int OneRow = 0;
constexpr int BlockOfRows = 1;
// Rows a block holds at most, and the bytes of their values (the engine takes a
// statement's values in one message of at most 64 KiB).
constexpr int MostBlockRows = 32;
constexpr int BlockBytes = 48 * 1024;

// A parameter of the block of the column's type (a text in the database's
// character set, as the column holds it).
QString parameterType(const TBackupColumn &c)
{
    switch (c.kind) {
    case TBackupColumn::TKind::Integer:
        return c.highest <= 32767        ? QStringLiteral("SMALLINT")
               : c.highest <= 2147483647 ? QStringLiteral("INTEGER")
                                         : QStringLiteral("BIGINT");
    case TBackupColumn::TKind::Float:
        return QStringLiteral("DOUBLE PRECISION");
    case TBackupColumn::TKind::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case TBackupColumn::TKind::Text:
        break;
    }
    return QStringLiteral("VARCHAR(%1)").arg(c.size > 0 ? c.size : 32765);
}

// The bytes a row's values take in the engine's message (a text in UTF-8, four
// bytes a character at most), with their null flags.
int rowBytes(const QList<TBackupColumn> &columns)
{
    int bytes = 0;
    for (const TBackupColumn &c : columns)
        bytes += (c.kind == TBackupColumn::TKind::Text ? 4 * std::max(c.size, 1) + 2 : 8) + 2 + 6;
    return std::max(bytes, 1);
}

// One statement inserting `rows` rows, each with its values in the order of the
// columns.
QString blockSql(const QString &table, const QList<TBackupColumn> &columns,
                 const QStringList &names, int rows)
{
    QStringList parameters;
    QString inserts;
    const QString head =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(table, names.join(QLatin1Char(',')));
    int n = 0;
    for (int r = 0; r < rows; ++r) {
        inserts += head;
        for (int i = 0; i < columns.size(); ++i, ++n) {
            parameters << QStringLiteral("P%1 %2=?").arg(n).arg(parameterType(columns.at(i)));
            if (i > 0)
                inserts += QLatin1Char(',');
            inserts += QStringLiteral(":P%1").arg(n);
        }
        inserts += QStringLiteral(");\n");
    }
    return QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN\n%2END")
        .arg(parameters.join(QLatin1Char(',')), inserts);
}

} // namespace

void TBackupStore::TReload::prepare(const QString &table)
{
    m_columns = Columns(m_db, table);
    m_names.clear();
    for (const TBackupColumn &c : std::as_const(m_columns))
        m_names << c.name;
    m_table = table;
    m_blockRows = 1;
    if (!m_change) {
        m_insert = std::make_unique<TRowWriter>(m_db, table);
        m_insert->PrepareInsert(m_names);
        return;
    }
    m_change->Prepare(TRowWriter::InsertSql(table, m_names), OneRow);
    // the rows in blocks, as many as the engine takes in one statement
    int rows = std::min(MostBlockRows, BlockBytes / rowBytes(m_columns));
    while (rows > 1) {
        try {
            m_change->Prepare(blockSql(table, m_columns, m_names, rows), BlockOfRows);
            m_blockRows = rows;
            break;
        } catch (const TDbError &) {
            rows /= 2;
        }
    }
}

void TBackupStore::TReload::insertOne(const QVariantList &values, int tag)
{
    QString refusal;
    if (m_change) {
        refusal = m_change->Run(values, OneRow);
    } else {
        try {
            m_insert->Insert(m_names, values);
        } catch (const TDbError &e) {
            refusal = e.EngineText();
        }
    }
    // a connection that is gone refuses every row: the restore's failure, not the row's
    if (IsConnectionLostMessage(refusal))
        throw TDbError(refusal, true);
    if (!refusal.isEmpty())
        m_refusals << TRefusal{tag, refusal};
}

void TBackupStore::TReload::writeHeld()
{
    if (m_heldTags.isEmpty())
        return;
    const qsizetype width = m_columns.size();
    // a whole block in one statement; a block refused is undone as a whole, and its
    // rows go again one at a time for each one's own answer
    if (m_heldTags.size() < m_blockRows || !m_change->Run(m_held, BlockOfRows).isEmpty())
        for (qsizetype r = 0; r < m_heldTags.size(); ++r)
            insertOne(m_held.mid(r * width, width), m_heldTags.at(r));
    m_held.clear();
    m_heldTags.clear();
}

void TBackupStore::TReload::Insert(const QString &table, const QVariantList &values, int tag)
{
    if ((!m_insert && !m_change) || m_table != table) {
        writeHeld();
        prepare(table);
    }
    // The driver cannot bind a null to a NOT NULL column (it would store 0 or the
    // zero date): such a row is refused here, in the database's words.
    for (int i = 0; i < values.size() && i < m_columns.size(); ++i)
        if (m_columns.at(i).required && values.at(i).isNull()) {
            m_refusals << TRefusal{
                tag, QStringLiteral("validation error for column \"%1\".\"%2\", value "
                                    "\"*** null ***\"")
                         .arg(table, m_columns.at(i).name)};
            return;
        }
    if (m_blockRows <= 1 || values.size() != m_columns.size()) {
        insertOne(values, tag);
        return;
    }
    m_held << values;
    m_heldTags << tag;
    if (m_heldTags.size() == m_blockRows)
        writeHeld();
}

QList<TBackupStore::TReload::TRefusal> TBackupStore::TReload::Flush()
{
    writeHeld();
    QList<TRefusal> out;
    out.swap(m_refusals);
    std::stable_sort(out.begin(), out.end(),
                     [](const TRefusal &a, const TRefusal &b) { return a.tag < b.tag; });
    return out;
}

void TBackupStore::TReload::ClearAllTriggers()
{
    execute(QStringLiteral("Execute Procedure ClearAllTriggers"));
}

void TBackupStore::TReload::Commit()
{
    if (!m_heldTags.isEmpty())
        throw TDbError(QStringLiteral("Rows of the restore were not written."));
    m_insert.reset();
    if (m_change)
        m_change->Commit();
    else
        m_trans->Commit();
    // the books were replaced: the engine's figures for its plans describe the old
    // ones (a failure leaves the old figures, the restore stands)
    TIndexStatistics::Refresh(m_db);
}
