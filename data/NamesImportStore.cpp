/*
 * Matches imported names against the NAMELIST rows of one filer and writes them back as new or
 * updated rows. Open must run first: it loads the rows into a map, fetches the next free id and
 * prepares the statements that Insert and Update use. Find answers from the map alone, without a
 * query. Insert and Update bring the map up to date after their statement has run, so a name that
 * occurs again later in the same import is found with its latest address.
 */
#include "NamesImportStore.h"

#include "DataPart.h"
#include "DbError.h"
#include "NameUtil.h"

#include <QDateTime>

namespace {
// Open reads these by position, so the order must match its SELECT from NAME on.
const char *const ShownColumns[] = {"NAME", "ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP"};
// Replaced by an update, in this order (PACID apart: only when the record has one).
const char *const UpdatedColumns[] = {"ADDRESS1", "ADDRESS2", "CITY",  "STATE",      "ZIP",
                                      "PHONE",    "FAXPHONE", "EMAIL", "OCCUPATION", "EMPLOYER",
                                      "USER1",    "USER2",    "USER3", "USER4"};

// Empty text is stored as a null of text type, not as an empty string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// A column missing from the map counts as empty and becomes null too, so an update without
// EMPLOYER clears the stored one.
QVariant textOrNull(const QVariantMap &values, const QString &column)
{
    return textOrNull(values.value(column).toString());
}

bool isUser4(const QString &column)
{
    return column == QLatin1String("USER4");
}
} // namespace

// The order decides the marks in the INSERT, and Insert binds by walking the same list, so the two
// stay in step.
const QStringList &TNamesImportStore::ImportColumns()
{
    static const QStringList columns = {
        QStringLiteral("NAME"),  QStringLiteral("ADDRESS1"),   QStringLiteral("ADDRESS2"),
        QStringLiteral("CITY"),  QStringLiteral("STATE"),      QStringLiteral("ZIP"),
        QStringLiteral("PHONE"), QStringLiteral("OCCUPATION"), QStringLiteral("EMPLOYER"),
        QStringLiteral("PACID"), QStringLiteral("FAXPHONE"),   QStringLiteral("EMAIL"),
        QStringLiteral("USER1"), QStringLiteral("USER2"),      QStringLiteral("USER3"),
        QStringLiteral("USER4")};
    return columns;
}

// Does no database work; that starts with Open.
TNamesImportStore::TNamesImportStore(const QSqlDatabase &db, const QString &filerId)
    : m_db(db), m_filerId(filerId)
{}

TNamesImportStore::~TNamesImportStore() = default;

// The separator keeps pairs apart: type 1 with "2A" and type 12 with "A" would otherwise both read
// "12A". Names must match exactly, letter case included.
QString TNamesImportStore::key(int nameTypeId, const QString &name)
{
    return QString::number(nameTypeId) + QLatin1Char('\x01') + name;
}

void TNamesImportStore::remember(int nameTypeId, int nameId, const QVariantMap &values)
{
    TExisting e;
    e.nameId = nameId;
    for (const char *c : ShownColumns)
        e.values.insert(QLatin1String(c), values.value(QLatin1String(c)));
    const QString k = key(nameTypeId, e.values.value(QStringLiteral("NAME")).toString());
    // If the key is already known, its first id stays and only the shown values are replaced.
    if (!m_names.contains(k))
        m_names.insert(k, e);
    else
        m_names[k].values = e.values;
}

// May be called again: the map is emptied, and the id and the statements are replaced.
void TNamesImportStore::Open()
{
    m_names.clear();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("SELECT NAMEID, NAMETYPEID, NAME, ADDRESS1, ADDRESS2, CITY, "
                                "STATE, ZIP FROM NAMELIST WHERE FILERID = ? ORDER BY NAMEID"));
    q.addBindValue(m_filerId);
    DbExec(q);
    while (q.next()) {
        QVariantMap values;
        // The 6 is the length of ShownColumns. NAMEID and NAMETYPEID come first in the SELECT, so
        // NAME is column 2 and ZIP column 7.
        for (int i = 0; i < 6; ++i)
            values.insert(QLatin1String(ShownColumns[i]), q.value(2 + i));
        // the first of equal names is the one found, as a lookup would give it
        const QString k = key(q.value(1).toInt(), q.value(2).toString());
        // Rows arrive by rising NAMEID, so of the ids 12 and 40 with equal type and name, 12 is
        // kept.
        if (!m_names.contains(k))
            m_names.insert(k, {q.value(0).toInt(), values});
    }
    // Fetched once; Insert counts on from here without asking the database again.
    m_nextId = NextCommitteeID(m_db, TIdKind::NameId, m_filerId);

    // Insert binds its first seven values in exactly this order, followed by the 16 import
    // columns: 23 marks in all.
    QStringList insertColumns{QStringLiteral("FILERID"),      QStringLiteral("NAMEID"),
                              QStringLiteral("NAMETS"),       QStringLiteral("NAMETYPEID"),
                              QStringLiteral("DELETED"),      QStringLiteral("MODIFIED_DATE"),
                              QStringLiteral("MODIFIED_USER")};
    insertColumns << ImportColumns();
    QStringList marks;
    for (int i = 0; i < insertColumns.size(); ++i)
        marks << QStringLiteral("?");
    m_insert = std::make_unique<QSqlQuery>(m_db);
    DbPrepare(*m_insert, QStringLiteral("INSERT INTO NAMELIST (") +
                             insertColumns.join(QStringLiteral(", ")) +
                             QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                             QLatin1Char(')'));

    QStringList sets{QStringLiteral("MODIFIED_DATE = ?"), QStringLiteral("MODIFIED_USER = ?")};
    for (const char *c : UpdatedColumns)
        // a file without a class keeps the name's own, or gives it the default one
        sets << (isUser4(QLatin1String(c))
                     ? QStringLiteral("USER4 = coalesce(cast(? as varchar(10)), USER4, "
                                      "cast(? as varchar(10)))")
                     : QLatin1String(c) + QStringLiteral(" = ?"));
    const QString where = QStringLiteral(" WHERE FILERID = ? AND NAMEID = ?");
    m_update = std::make_unique<QSqlQuery>(m_db);
    DbPrepare(*m_update,
              QStringLiteral("UPDATE NAMELIST SET ") + sets.join(QStringLiteral(", ")) + where);
    // Added last, so its mark stands after those of USER4 and before the two of the WHERE clause,
    // where Update binds it.
    sets << QStringLiteral("PACID = ?");
    m_updateWithPac = std::make_unique<QSqlQuery>(m_db);
    DbPrepare(*m_updateWithPac,
              QStringLiteral("UPDATE NAMELIST SET ") + sets.join(QStringLiteral(", ")) + where);
}

// Returns a copy: changing it does not change the map.
std::optional<TNamesImportStore::TExisting> TNamesImportStore::Find(int nameTypeId,
                                                                    const QString &name) const
{
    const auto it = m_names.constFind(key(nameTypeId, name));
    if (it == m_names.cend())
        return std::nullopt;
    return *it;
}

// The id is used up only once the statement has succeeded. If DbExec throws, m_nextId and the map
// are unchanged, and the next call uses the same id.
int TNamesImportStore::Insert(int nameTypeId, const QVariantMap &values)
{
    const QDateTime now = QDateTime::currentDateTime();
    const int nameId = m_nextId;
    QSqlQuery &q = *m_insert;
    q.addBindValue(m_filerId);
    q.addBindValue(nameId);
    q.addBindValue(now);
    q.addBindValue(nameTypeId);
    q.addBindValue(QStringLiteral("F"));
    q.addBindValue(now);
    q.addBindValue(QStringLiteral("USER"));
    for (const QString &c : ImportColumns()) {
        QString text = values.value(c).toString();
        // Without a class in the file, type 1 gets "IND" and type 2 "PAC"; for other types the
        // text stays empty and is bound as null.
        if (isUser4(c) && text.isEmpty())
            text = DefaultContributorClass(nameTypeId);
        q.addBindValue(textOrNull(text));
    }
    DbExec(q);
    ++m_nextId;
    remember(nameTypeId, nameId, values);
    return nameId;
}

// The row is found by nameId; nameTypeId serves only for the default class and the map key.
void TNamesImportStore::Update(int nameId, int nameTypeId, const QVariantMap &values)
{
    // An empty PACID chooses the statement without that column, so the stored one is kept, whereas
    // other empty columns such as PHONE are set to null.
    const bool withPac = !values.value(QStringLiteral("PACID")).toString().isEmpty();
    QSqlQuery &q = withPac ? *m_updateWithPac : *m_update;
    q.addBindValue(QDateTime::currentDateTime());
    q.addBindValue(QStringLiteral("USER"));
    for (const char *c : UpdatedColumns) {
        q.addBindValue(textOrNull(values, QLatin1String(c)));
        if (isUser4(QLatin1String(c)))
            q.addBindValue(textOrNull(DefaultContributorClass(nameTypeId)));
    }
    if (withPac)
        q.addBindValue(values.value(QStringLiteral("PACID")).toString());
    // The filer and the id belong to the WHERE clause and must be bound last.
    q.addBindValue(m_filerId);
    q.addBindValue(nameId);
    DbExec(q);
    // NAME stays: the map keeps the key, with the new address
    const auto it = m_names.find(key(nameTypeId, values.value(QStringLiteral("NAME")).toString()));
    // A name that is not in the map is not added here.
    if (it != m_names.end())
        for (const char *c : ShownColumns)
            if (qstrcmp(c, "NAME") != 0)
                it->values.insert(QLatin1String(c), values.value(QLatin1String(c)));
}
