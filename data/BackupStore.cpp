#include "BackupStore.h"

#include "DbError.h"
#include "IndexStatistics.h"

#include <QSqlField>
#include <QSqlRecord>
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
    if (rec.isEmpty())
        throw TDbError(QStringLiteral("Table not found: ") + table);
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

QString TBackupStore::TReload::Insert(const QString &table, const QVariantList &values)
{
    if ((!m_insert && !m_change) || m_table != table) {
        m_columns = Columns(m_db, table);
        m_names.clear();
        for (const TBackupColumn &c : std::as_const(m_columns))
            m_names << c.name;
        if (m_change) {
            m_change->Prepare(TRowWriter::InsertSql(table, m_names));
        } else {
            m_insert = std::make_unique<TRowWriter>(m_db, table);
            m_insert->PrepareInsert(m_names);
        }
        m_table = table;
    }
    // The driver cannot bind a null to a NOT NULL column (it would store 0 or the
    // zero date): such a row is refused here, in the database's words.
    for (int i = 0; i < values.size() && i < m_columns.size(); ++i)
        if (m_columns.at(i).required && values.at(i).isNull())
            return QStringLiteral(
                       "validation error for column \"%1\".\"%2\", value \"*** null ***\"")
                .arg(table, m_columns.at(i).name);
    if (m_change)
        return m_change->Run(values);
    try {
        m_insert->Insert(m_names, values);
    } catch (const TDbError &e) {
        return e.EngineText();
    }
    return QString();
}

void TBackupStore::TReload::ClearAllTriggers()
{
    execute(QStringLiteral("Execute Procedure ClearAllTriggers"));
}

void TBackupStore::TReload::Commit()
{
    m_insert.reset();
    if (m_change)
        m_change->Commit();
    else
        m_trans->Commit();
    // the books were replaced: the engine's figures for its plans describe the old
    // ones (a failure leaves the old figures, the restore stands)
    TIndexStatistics::Refresh(m_db);
}
