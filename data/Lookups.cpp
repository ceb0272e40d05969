// Names, lookups and formatting services of the data module.
#include "Lookups.h"

#include "DbError.h"
#include "DbTransaction.h"
#include "NameUtil.h"
#include "OptData.h"
#include "RecordSet.h"
#include "UserInteraction.h"

#include <QSqlQuery>
#include <utility>

namespace {

// The reference rows LookupValue may read: a table, the columns of its key (all of
// them must be given) and the columns that may be read.
struct TLookupColumn
{
    const char *name;
    // True binds the key value as a 64-bit number, and text that is no number then matches no row.
    // False binds it as text, as for STATEID and FILERID.
    bool integer;
};

struct TLookupTable
{
    const char *table;
    QList<TLookupColumn> keys;
    QStringList results;
};

// The table and column names here are put into the SQL text as they stand, while key values are
// bound. LookupValue takes the key columns in the order given here, so that order also fixes the
// order of the bound values.
const QList<TLookupTable> &lookupTables()
{
    static const QList<TLookupTable> tables = {
        {"OFFCODE",
         {{"OFFICEID", true}},
         {"CYCLEYEAR", "OFFICEID", "OFFICENAME", "OFFICETERM", "DISTRICTED", "PARTISAN",
          "SORTORDER", "COUNTYID"}},
        {"COMTYPE", {{"COMMITTEETYPEID", true}}, {"COMMITTEETYPEID", "COMMITTEETYPEDESCRIPTION"}},
        {"NAMETYPE", {{"NAMETYPEID", true}}, {"NAMETYPEID", "NAMETYPE"}},
        {"COUNTIES", {{"COUNTYID", true}}, {"COUNTYID", "STATE", "COUNTYNAME"}},
        {"STATES", {{"STATEID", false}}, {"STATEID", "STATENAME"}},
        {"ACCOUNTS",
         {{"ACCOUNTID", true}},
         {"ACCOUNTID", "ACCOUNTNAME", "ACCOUNTTYPEID", "BALANCESHEET"}},
        {"ACCTTYPE", {{"ACCOUNTTYPEID", true}}, {"ACCOUNTTYPEID", "ACCOUNTTYPE"}},
        {"LIMITS",
         {{"CYCLE", true}, {"CONTRIBUTIONTYPE", true}},
         {"DESCRIPTION", "REVISEDDATE", "LOCALLIMIT", "STATEWIDELIMIT", "STATUTES", "LEGLIMIT",
          "CCECLEGLIMIT", "CCECSTATEWIDELIMIT"}},
        {"NAMELIST",
         {{"FILERID", false}, {"NAMEID", true}},
         {"NAMEID", "NAMETYPEID", "NAME", "USER4", "OFFICEID", "COUNTYID", "CANDYEAR"}},
        {"ORGS",
         {{"FILERID", false}},
         {"FILERID", "COMMITTEETYPEID", "NAME", "CANDOFFICEID", "CANDCOUNTYID", "CANDYEAR",
          "CECDATE"}},
    };
    return tables;
}

// Position of a name in a list, letter case ignored; -1 when absent.
qsizetype indexOfName(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Empty pieces are kept, so "A;;B" gives three entries. An empty text gives one empty entry rather
// than an empty list, and as that matches no column name the request is refused.
QStringList splitFields(const QString &fields)
{
    QStringList out;
    for (const QString &f : fields.split(QLatin1Char(';')))
        out << f.trimmed();
    return out;
}

} // namespace

// The row with nameId itself is left out, so a stored name being edited does not count as its own
// duplicate. For a name not stored yet, pass an id that no row has.
int TLookups::CountDuplicateNames(const QString &name, int nameTypeId, int nameId) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select count(*)\nfrom namelist\nwhere filerid = ?\n"
                                "AND NAME = ?\nAND NAMETYPEID = ?\nAND NAMEID <> ?"));
    // The marks in the statement are positional: these four calls must keep the order filer, name,
    // type, id.
    q.addBindValue(m_opt->GetLastOrg());
    q.addBindValue(name);
    q.addBindValue(nameTypeId);
    q.addBindValue(nameId);
    DbExec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

// With {4} the entry window opens at once for type 4. With an empty list, several types or {-1},
// the user picks the type first, and a negative answer there ends the call with -1.
int TLookups::AddName(const QString &name, const QList<int> &nameTypes)
{
    int nameType = -1;
    // The size is tested first, so first() is never called on an empty list.
    if (nameTypes.size() != 1 || nameTypes.first() == -1) {
        if (!m_nameDialogs)
            return -1;
        nameType = m_nameDialogs->SelectNameType(nameTypes);
        if (nameType < 0)
            return -1;
    } else {
        nameType = nameTypes.first();
    }
    // The branch for a single given type has not tested the pointer yet.
    if (!m_nameDialogs)
        return -1;
    return m_nameDialogs->EnterNewName(nameType, name);
}

// For "Smith" and type 4 the question reads "Smith not in Vendor list. Add to list?". With -1 it
// says "Name list", and AddName then asks for the type because {-1} does not count as a given one.
int TLookups::OfferAddName(const QString &name, int nameTypeId)
{
    const TMsgResult answer =
        MessageDlg(name + QLatin1String(" not in ") + NameTypeCaption(nameTypeId) +
                       QLatin1String(" list. Add to list?"),
                   TMsgKind::Information, TMsgButton::Ok | TMsgButton::Cancel);
    if (answer != TMsgResult::Ok)
        return -1;
    return AddName(name, {nameTypeId});
}

// The whole request is checked against the fixed list before any SQL runs. The caller's names
// serve only to find entries. For LIMITS with the keys "ContributionType;Cycle" and the values {3,
// 2020}, the text becomes "where CYCLE = ? and CONTRIBUTIONTYPE = ?", with 2020 and 3 bound in
// that order.
TLookupStatus TLookups::LookupValue(const QString &table, const QString &keyFields,
                                    const QVariant &keyValues, const QString &resultFields,
                                    QVariant &result) const
{
    // Cleared first, so a refusal, a missing row or a database error leaves null and not a value
    // from an earlier call.
    result.clear();
    const TLookupTable *entry = nullptr;
    for (const TLookupTable &t : lookupTables())
        if (table.trimmed().compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            entry = &t;
    if (!entry)
        return TLookupStatus::Refused;

    // The key: every column of the table's key, once, each with one value.
    const QStringList keys = splitFields(keyFields);
    // A single value is wrapped into a list of one, so the checks below handle both forms alike.
    const QVariantList values = keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    // Equal counts also make values.at(at) below valid. Together with the search for each key
    // column they shut out repeats: "CYCLE;CYCLE" has the right count for LIMITS, but
    // CONTRIBUTIONTYPE is then not found.
    if (keys.size() != entry->keys.size() || values.size() != keys.size())
        return TLookupStatus::Refused;
    QString where;
    QVariantList bound;
    // Only noted for now: returning at once would report NotFound for a request whose later column
    // names should make it Refused.
    bool unusable = false;
    for (const TLookupColumn &column : entry->keys) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys.at(i).compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0)
            return TLookupStatus::Refused;
        const QVariant &value = values.at(at);
        if (value.isNull()) {
            // Nothing is bound here although the mark is still added below. That does no harm,
            // because the unusable test returns before the query is prepared.
            unusable = true;
        } else if (column.integer) {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            if (!ok)
                unusable = true;
            bound << number;
        } else {
            bound << value.toString();
        }
        where += (where.isEmpty() ? QStringLiteral("where ") : QStringLiteral(" and ")) +
                 QLatin1String(column.name) + QLatin1String(" = ?");
    }

    QStringList columns;
    for (const QString &f : splitFields(resultFields)) {
        const qsizetype at = indexOfName(entry->results, f);
        if (at < 0)
            return TLookupStatus::Refused;
        // The list's own spelling goes into the statement, in the order the caller asked for.
        columns << entry->results.at(at);
    }
    if (columns.isEmpty())
        return TLookupStatus::Refused;
    // A null key, or text for a number, matches no row.
    if (unusable)
        return TLookupStatus::NotFound;

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // "first 1" limits the answer to one row. There is no order by, so if several rows shared the
    // key, the choice would be the database's.
    DbPrepare(q, QStringLiteral("select first 1 ") + columns.join(QLatin1String(", ")) +
                     QStringLiteral(" from ") + QLatin1String(entry->table) + QLatin1Char(' ') +
                     where);
    for (const QVariant &v : bound)
        q.addBindValue(v);
    DbExec(q);
    if (!q.next())
        return TLookupStatus::NotFound;
    // One column gives the bare value, several give a list in the requested order. A null column
    // in an existing row still returns Found, so only the status tells it from a missing row.
    if (columns.size() == 1) {
        result = q.value(0);
    } else {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << q.value(i);
        result = row;
    }
    return TLookupStatus::Found;
}

// The status is not needed here: a missing row, a refusal and a null column all leave v null and
// give an empty text.
QString TLookups::GetOfficeName(int officeId) const
{
    try {
        QVariant v;
        LookupValue(QStringLiteral("OffCode"), QStringLiteral("OfficeID"), officeId,
                    QStringLiteral("OfficeName"), v);
        return v.isNull() ? QString() : v.toString();
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("OfficeLookup: ") + QString::fromUtf8(e.what()));
        return QString();
    }
}

// A result of 0 can mean a stored 0, a null term, a missing row or an error already shown to the
// user.
int TLookups::GetOfficeTerm(int officeId) const
{
    try {
        QVariant v;
        LookupValue(QStringLiteral("OffCode"), QStringLiteral("OfficeID"), officeId,
                    QStringLiteral("OfficeTerm"), v);
        return v.isNull() ? 0 : v.toInt();
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("LookupTerm: ") + QString::fromUtf8(e.what()));
        return 0;
    }
}

// The functions added here hold no reference to this call's variables, only a copied member
// pointer, so they can be run after it has returned.
void TLookups::AddNameExportFields(TRecordSet &set, bool splitName)
{
    set.AddCalculatedField(QStringLiteral("Type"), [](const TRecordSet &s, int source) {
        const QVariant type = s.SourceValue(source, QStringLiteral("NAMETYPEID"));
        // A null type is passed on as 0, which lies outside 1..8 and so gives "U".
        return QVariant(NameTypeCode(type.isNull() ? 0 : type.toInt()));
    });
    if (!splitName)
        return;
    // Builds one function for each part. Each splits the full NAME again: for "Smith, John Allen,
    // Jr" the four fields give Smith, John, Allen and Jr.
    const auto part = [](QString TNameParts::*member) {
        return [member](const TRecordSet &s, int source) {
            const TNameParts parts =
                SplitName(s.SourceValue(source, QStringLiteral("NAME")).toString());
            return QVariant(parts.*member);
        };
    };
    set.AddCalculatedField(QStringLiteral("LASTNAME"), part(&TNameParts::last));
    set.AddCalculatedField(QStringLiteral("FIRSTNAME"), part(&TNameParts::first));
    set.AddCalculatedField(QStringLiteral("MIDDLENAME"), part(&TNameParts::middle));
    set.AddCalculatedField(QStringLiteral("SUFFIX"), part(&TNameParts::suffix));
}
