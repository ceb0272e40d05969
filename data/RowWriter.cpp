/*
 * Builds and runs single-row INSERT and UPDATE statements with bound values. Both paths check
 * their counts, get a statement from prepared(), bind by position and execute. The prepared
 * statement is kept between calls, so a run of writes with the same columns reuses it, while
 * switching between insert and update prepares again each time.
 */
#include "RowWriter.h"

#include "DbError.h"

namespace {
void checkNames(const QStringList &names)
{
    for (const QString &name : names)
        if (!TRowWriter::IsPlainName(name))
            throw TDbError(QStringLiteral("Not a table or column name: \"%1\"").arg(name), false);
}

QStringList namesOf(const TRowWriter::TColumnValues &values)
{
    QStringList names;
    names.reserve(values.size());
    for (const auto &cv : values)
        names << cv.first;
    return names;
}
} // namespace

TRowWriter::TRowWriter(const QSqlDatabase &db, const QString &table, const QStringList &keyColumns)
    : m_db(db), m_table(table), m_keys(keyColumns)
{
    // The key list may be empty for a writer that only inserts; Update then throws from UpdateSql.
    checkNames({table});
    checkNames(keyColumns);
}

TRowWriter::~TRowWriter() = default;

bool TRowWriter::IsPlainName(const QString &name)
{
    // The empty test comes first because at(0) needs a character. Comparing with A to Z directly,
    // instead of asking for an upper-case letter, also keeps out letters such as Ä.
    if (name.isEmpty() || name.size() > 63 || !(name.at(0) >= u'A' && name.at(0) <= u'Z'))
        return false;
    for (const QChar c : name)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

QString TRowWriter::InsertSql(const QString &table, const QStringList &columns)
{
    checkNames({table});
    checkNames(columns);
    if (columns.isEmpty())
        throw TDbError(QStringLiteral("No column to write in %1").arg(table), false);
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1; i < columns.size(); ++i)
        marks += QStringLiteral(", ?");
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks);
}

QString TRowWriter::UpdateSql(const QString &table, const QStringList &columns,
                              const QStringList &keyColumns)
{
    checkNames({table});
    checkNames(columns);
    checkNames(keyColumns);
    if (columns.isEmpty())
        throw TDbError(QStringLiteral("No column to write in %1").arg(table), false);
    if (keyColumns.isEmpty())
        throw TDbError(QStringLiteral("No key to update %1 by").arg(table), false);
    // Columns A, B with keys K, L give "set A = ?, B = ? where K = ? and L = ?"; the joins supply
    // all but the last "= ?" of each list.
    return QStringLiteral("update %1 set %2 = ? where %3 = ?")
        .arg(table, columns.join(QStringLiteral(" = ?, ")),
             keyColumns.join(QStringLiteral(" = ? and ")));
}

QSqlQuery &TRowWriter::prepared(bool update, const QStringList &columns)
{
    // Column order counts: the same columns in another order are a different statement, since
    // values are bound by position.
    if (!m_query || update != m_update || columns != m_columns) {
        // Dropping the old statement first means that a throw below leaves m_query null, so the
        // next call prepares afresh. The new state is stored only once DbPrepare has returned.
        m_query.reset();
        const QString sql =
            update ? UpdateSql(m_table, columns, m_keys) : InsertSql(m_table, columns);
        auto query = std::make_unique<QSqlQuery>(m_db);
        DbPrepare(*query, sql);
        m_query = std::move(query);
        m_update = update;
        m_columns = columns;
    }
    return *m_query;
}

void TRowWriter::Insert(const TColumnValues &values)
{
    QVariantList bound;
    bound.reserve(values.size());
    for (const auto &cv : values)
        bound << cv.second;
    Insert(namesOf(values), bound);
}

void TRowWriter::Insert(const QStringList &columns, const QVariantList &values)
{
    if (values.size() != columns.size())
        throw TDbError(QStringLiteral("%1 values for %2 columns of %3")
                           .arg(values.size())
                           .arg(columns.size())
                           .arg(m_table),
                       false);
    QSqlQuery &q = prepared(false, columns);
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values.at(i));
    DbExec(q);
}

int TRowWriter::Update(const TColumnValues &values, const QVariantList &keyValues)
{
    if (keyValues.size() != m_keys.size())
        throw TDbError(QStringLiteral("%1 key values for %2 key columns of %3")
                           .arg(keyValues.size())
                           .arg(m_keys.size())
                           .arg(m_table),
                       false);
    QSqlQuery &q = prepared(true, namesOf(values));
    // One index runs through both loops because the marks of the key columns follow those of the
    // values: two values and one key bind at 0, 1 and 2.
    int at = 0;
    for (const auto &cv : values)
        q.bindValue(at++, cv.second);
    for (const QVariant &key : keyValues)
        q.bindValue(at++, key);
    DbExec(q);
    return q.numRowsAffected();
}
