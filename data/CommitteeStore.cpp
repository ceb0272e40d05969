// The committee store: the columns of a committee row, its defaults and stamps,
// and the writer the committee window saves through.
#include "CommitteeStore.h"

#include "DbError.h"
#include "DbTransaction.h"
#include "OrgRepository.h"
#include "RecordSet.h"
#include "RowWriter.h"
#include "TextCheck.h"
#include "UserInteraction.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {
// Position of a name in a list, letter case ignored; -1 when absent.
qsizetype indexOfName(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

// The list is built from the repository's field definitions on the first call and kept for the
// life of the program, so the returned reference stays valid. SaveOrgRow relies on its order and
// spelling.
const QStringList &OrgColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        for (const TEditRow::TFieldDef &f : TOrgRepository::Fields())
            names << f.name;
        return names;
    }();
    return columns;
}

const QStringList &OrgRequiredColumns()
{
    static const QStringList columns = {"FILERID", "COMMITTEETYPEID", "NAME", "ADDRESS1",
                                        "CITY",    "STATE",           "ZIP",  "CHNAME",
                                        "TRNAME"};
    return columns;
}

bool TCommitteeStore::FilerIDExists(const QString &filerId) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select 1 from Orgs where filerid = ?"));
    q.addBindValue(filerId);
    DbExec(q);
    // The query selects a constant, so the presence of a row is the whole answer.
    return q.next();
}

// These inserts replace values already in the row, so SaveOrgRow calls this before it lays the
// caller's fields on top.
void TCommitteeStore::cdsOrgNewRecord(QVariantMap &row)
{
    row.insert(QStringLiteral("OUTOFSTATE"), QStringLiteral("F"));
    row.insert(QStringLiteral("CANDINCUMBANT"), QStringLiteral("F"));
    for (const char *state :
         {"STATE", "MAILSTATE", "SPONSORSTATE", "CHSTATE", "TRSTATE", "CANDSTATE", "DESIGNEESTATE"})
        row.insert(QLatin1String(state), QStringLiteral("KV"));
    row.insert(QStringLiteral("REALLOCATIONFLAG"), QStringLiteral("N"));
}

// Runs after the caller's fields are merged, so a MODIFIED_DATE or MODIFIED_USER passed in is
// overwritten by the stamp.
void TCommitteeStore::cdsOrgBeforePost(QVariantMap &row)
{
    row.insert(QStringLiteral("MODIFIED_DATE"), QDateTime::currentDateTime());
    row.insert(QStringLiteral("MODIFIED_USER"), QStringLiteral("USER"));
}

TWriteResult TCommitteeStore::SaveOrgRow(const QVariantMap &fields, bool inserting)
{
    // Only the columns of ORGS, spelled as the table spells them.
    QVariantMap given;
    // Keys match after trimming and without regard to case, so " city " is stored as CITY. If both
    // "NAME" and "name" are given, the map's order puts "name" later and its value stands. One
    // unknown key refuses the whole save, without a message.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const qsizetype at = indexOfName(OrgColumns(), it.key().trimmed());
        if (at < 0)
            return TWriteResult::Refused;
        given.insert(OrgColumns().at(at), it.value());
    }
    const QString filerId = given.value(QStringLiteral("FILERID")).toString();
    // An update needs the id to find its row. An insert without one goes on and is caught by the
    // required columns below, which tell the user.
    if (!inserting && filerId.isEmpty())
        return TWriteResult::Refused;

    QVariantMap row;
    if (inserting) {
        cdsOrgNewRecord(row);
        row.insert(QStringLiteral("DELETED"), QStringLiteral("F"));
    }
    // Given values win over the defaults: STATE starts as "KV", but a given "OH" replaces it, and
    // a given blank replaces it too and then fails the required check.
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        row.insert(it.key(), it.value());
    cdsOrgBeforePost(row);

    const auto failed = [](const QString &message) {
        const QString text = QStringLiteral("Error posting data: ") + message;
        ShowMessage(text);
        return TResult::failed(text);
    };
    for (const QString &column : OrgRequiredColumns()) {
        // An update may carry only some columns. A required column that is absent keeps its stored
        // value, while one that is present but blank is refused.
        if (!inserting && !row.contains(column))
            continue; // left as it is
        const QVariant v = row.value(column);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return failed(QStringLiteral("Field '%1' must have a value").arg(column));
    }
    // A text ORGS cannot hold is refused naming its column; the rest is normalised.
    if (const auto refusal = TextCheck::CheckColumns(row, TOrgRepository::Fields()))
        return failed(refusal->message);

    // Collected only after the text check, so the normalised values are the ones written.
    TRowWriter::TColumnValues values;
    for (const QString &column : OrgColumns()) {
        // On an update FILERID only selects the row and is never set; changing an id is the work
        // of RenameFilerID, which carries the other tables along.
        if (!row.contains(column) || (!inserting && column == QLatin1String("FILERID")))
            continue;
        values.append({column, row.value(column)});
    }

    try {
        TDbTransaction trans(m_db);
        TRowWriter writer(m_db, QStringLiteral("ORGS"), {QStringLiteral("FILERID")});
        // Stays 1 for an insert, which reports failure by throwing; only an update can match no
        // row.
        int affected = 1;
        if (inserting)
            writer.Insert(values);
        else
            affected = writer.Update(values, {filerId});
        // Returning here skips the commit.
        if (!inserting && affected == 0)
            return failed(QStringLiteral("Record not found or changed by another user"));
        trans.Commit();
    } catch (const TDbError &e) {
        return failed(e.message());
    }
    // Only an open data set is read again, after the commit so that it shows the saved row; Locate
    // then puts it back on this committee.
    if (org()->Active()) {
        org()->Refresh();
        org()->Locate(QStringLiteral("FILERID"), filerId);
    }
    return TResult::done(inserting ? TResult::TWritten::Inserted : TResult::TWritten::Changed);
}
