#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

// The statements of the names import: the committee's names read once into a
// map by type and name (kept current as the import writes), an insert and an
// update of one name. The caller holds the transaction (TDbTransaction) around
// the whole import. Failures throw TDbError.
class TNamesImportStore
{
public:
    // The columns the import writes, in NAMELIST's order.
    static const QStringList &ImportColumns();

    TNamesImportStore(const QSqlDatabase &db, const QString &filerId);
    ~TNamesImportStore();

    // Reads the committee's names and its next NAMEID.
    void Open();

    struct TExisting
    {
        int nameId = 0;
        QVariantMap values; // NAME, ADDRESS1, ADDRESS2, CITY, STATE, ZIP
    };
    // The name of that type whose NAME is exactly the text (case-sensitive).
    std::optional<TExisting> Find(int nameTypeId, const QString &name) const;

    // Adds a name with the next NAMEID; values by column name (ImportColumns()),
    // empty texts stored as null, except that an individual or committee without
    // a USER4 gets its default contributor class. Returns the new id.
    int Insert(int nameTypeId, const QVariantMap &values);
    // Replaces a name's address and contact columns (PACID only when given; an
    // empty USER4 keeps the name's class, or gives the default one when it has none).
    void Update(int nameId, int nameTypeId, const QVariantMap &values);

private:
    static QString key(int nameTypeId, const QString &name);
    void remember(int nameTypeId, int nameId, const QVariantMap &values);

    QSqlDatabase m_db;
    QString m_filerId;
    int m_nextId = 1;
    QHash<QString, TExisting> m_names;
    std::unique_ptr<QSqlQuery> m_insert;
    std::unique_ptr<QSqlQuery> m_update;
    std::unique_ptr<QSqlQuery> m_updateWithPac;
};
