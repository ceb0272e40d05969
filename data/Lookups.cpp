// Names, lookups and formatting services of the data module.
#include "DataModule.h"
#include "DbError.h"
#include "UserInteraction.h"

#include <QSqlQuery>
#include <utility>

namespace {

// The reference rows LookupValue may read: a table, the columns of its key (all of
// them must be given) and the columns that may be read.
struct TLookupColumn
{
    const char *name;
    bool integer;
};

struct TLookupTable
{
    const char *table;
    QList<TLookupColumn> keys;
    QStringList results;
};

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

QStringList splitFields(const QString &fields)
{
    QStringList out;
    for (const QString &f : fields.split(QLatin1Char(';')))
        out << f.trimmed();
    return out;
}

} // namespace

const QStringList &OrgColumns()
{
    static const QStringList columns = {"FILERID",
                                        "COMMITTEETYPEID",
                                        "NAME",
                                        "ADDRESS1",
                                        "ADDRESS2",
                                        "CITY",
                                        "STATE",
                                        "ZIP",
                                        "MAILADDRESS1",
                                        "MAILADDRESS2",
                                        "MAILCITY",
                                        "MAILSTATE",
                                        "MAILZIP",
                                        "PHONE",
                                        "FAXPHONE",
                                        "EMAIL",
                                        "CHNAME",
                                        "CHADDRESS1",
                                        "CHADDRESS2",
                                        "CHCITY",
                                        "CHSTATE",
                                        "CHZIP",
                                        "CHPHONE",
                                        "CHFAXPHONE",
                                        "CHOCCUPATION",
                                        "CHEMPLOYER",
                                        "TRNAME",
                                        "TRADDRESS1",
                                        "TRADDRESS2",
                                        "TRCITY",
                                        "TRSTATE",
                                        "TRZIP",
                                        "TRPHONE",
                                        "TRFAXPHONE",
                                        "TROCCUPATION",
                                        "TREMPLOYER",
                                        "CANDNAME",
                                        "CANDADDRESS1",
                                        "CANDADDRESS2",
                                        "CANDCITY",
                                        "CANDSTATE",
                                        "CANDZIP",
                                        "CANDPARTY",
                                        "CANDOFFICEID",
                                        "CANDCOUNTYID",
                                        "CANDINCUMBANT",
                                        "CANDPHONE",
                                        "CANDFAXPHONE",
                                        "CANDEMAIL",
                                        "CANDOFFICENAME",
                                        "CANDYEAR",
                                        "DESIGNEENAME",
                                        "DESIGNEEADDRESS1",
                                        "DESIGNEEADDRESS2",
                                        "DESIGNEECITY",
                                        "DESIGNEESTATE",
                                        "DESIGNEEZIP",
                                        "DESIGNEEPHONE",
                                        "DESIGNEEFAXPHONE",
                                        "DESIGNEEEMAIL",
                                        "SPONSOR",
                                        "SPONSORADDRESS1",
                                        "SPONSORCITY",
                                        "SPONSORSTATE",
                                        "SPONSORZIP",
                                        "SPONSORRELATIONSHIP",
                                        "REG_DATE",
                                        "AMEND_DATE",
                                        "ALLOWEXCESS",
                                        "EXCESS_DATE",
                                        "OUTOFSTATE",
                                        "CECAPPLYDATE",
                                        "CECDATE",
                                        "NOACTIVITYDATE",
                                        "LASTREPORTDATE",
                                        "TRIGGERLEVELPRIMARY",
                                        "TRIGGERLEVELGENERAL",
                                        "GENREPORTFLAG",
                                        "GENREPORTDATE",
                                        "MODIFIED_DATE",
                                        "MODIFIED_USER",
                                        "DELETED",
                                        "FINANCIALINSTITUTION1",
                                        "FINANCIALINSTITUTION2",
                                        "FINANCIALINSTITUTION3",
                                        "REALLOCATIONFLAG",
                                        "FORAGAINST",
                                        "STATUS",
                                        "TERM_DATE",
                                        "CHEMAIL",
                                        "TREMAIL"};
    return columns;
}

const QStringList &OrgRequiredColumns()
{
    static const QStringList columns = {"FILERID", "COMMITTEETYPEID", "NAME", "ADDRESS1",
                                        "CITY",    "STATE",           "ZIP",  "CHNAME",
                                        "TRNAME"};
    return columns;
}

QString Tdm::GetCurrentFilerID() const
{
    return m_opt->GetLastOrg();
}

void TDataChanges::Merge(const TDataChanges &more)
{
    names = names || more.names;
    allTransactions = allTransactions || more.allTransactions;
    other = other || more.other;
    transIds.unite(more.transIds);
}

void ApplyTransactionChanges(TRecordSet &set, const TDataChanges &changes)
{
    if (!set.Active())
        return;
    // Past a few hundred rows one reading of all is quicker than a reading per row.
    constexpr int MostRowsReadOneByOne = 200;
    if (changes.names || changes.allTransactions || changes.other ||
        changes.transIds.size() > MostRowsReadOneByOne) {
        set.Refresh();
        return;
    }
    if (changes.transIds.isEmpty())
        return;
    QVariantList keys;
    for (int id : changes.transIds)
        keys << id;
    set.RefreshRecords(keys);
}

void Tdm::RefreshOpenWindows(const TDataChanges &changes)
{
    m_pendingChanges.Merge(changes);
    emit openWindowsRefreshRequested();
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &Tdm::FlushOpenWindowsRefresh, Qt::QueuedConnection);
}

void Tdm::NoteTransactionWritten(int transId)
{
    m_pendingChanges.transIds.insert(transId);
}

void Tdm::FlushOpenWindowsRefresh()
{
    m_refreshQueued = false;
    if (m_pendingChanges.IsEmpty())
        return;
    const TDataChanges changes = std::exchange(m_pendingChanges, TDataChanges());
    emit openWindowsChanged(changes);
}

int Tdm::CountDuplicateNames(const QString &name, int nameTypeId, int nameId)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select count(*)\nfrom namelist\nwhere filerid = ?\n"
                                "AND NAME = ?\nAND NAMETYPEID = ?\nAND NAMEID <> ?"));
    q.addBindValue(GetCurrentFilerID());
    q.addBindValue(name);
    q.addBindValue(nameTypeId);
    q.addBindValue(nameId);
    DbExec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

int Tdm::AddName(const QString &name, const QList<int> &nameTypes)
{
    int nameType = -1;
    if (nameTypes.size() != 1 || nameTypes.first() == -1) {
        if (!m_nameDialogs)
            return -1;
        nameType = m_nameDialogs->SelectNameType(nameTypes);
        if (nameType < 0)
            return -1;
    } else {
        nameType = nameTypes.first();
    }
    if (!m_nameDialogs)
        return -1;
    return m_nameDialogs->EnterNewName(nameType, name);
}

int Tdm::OfferAddName(const QString &name, int nameTypeId)
{
    const TMsgResult answer =
        MessageDlg(name + QLatin1String(" not in ") + GetNameTypeCaption(nameTypeId) +
                       QLatin1String(" list. Add to list?"),
                   TMsgKind::Information, TMsgButton::Ok | TMsgButton::Cancel);
    if (answer != TMsgResult::Ok)
        return -1;
    return AddName(name, {nameTypeId});
}

TLookupStatus Tdm::LookupValue(const QString &table, const QString &keyFields,
                               const QVariant &keyValues, const QString &resultFields,
                               QVariant &result)
{
    result.clear();
    const TLookupTable *entry = nullptr;
    for (const TLookupTable &t : lookupTables())
        if (table.trimmed().compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            entry = &t;
    if (!entry)
        return TLookupStatus::Refused;

    // The key: every column of the table's key, once, each with one value.
    const QStringList keys = splitFields(keyFields);
    const QVariantList values = keyValues.typeId() == QMetaType::QVariantList
                                    ? keyValues.toList()
                                    : QVariantList{keyValues};
    if (keys.size() != entry->keys.size() || values.size() != keys.size())
        return TLookupStatus::Refused;
    QString where;
    QVariantList bound;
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
        columns << entry->results.at(at);
    }
    if (columns.isEmpty())
        return TLookupStatus::Refused;
    // A null key, or text for a number, matches no row.
    if (unusable)
        return TLookupStatus::NotFound;

    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select first 1 ") + columns.join(QLatin1String(", ")) +
                     QStringLiteral(" from ") + QLatin1String(entry->table) + QLatin1Char(' ') +
                     where);
    for (const QVariant &v : bound)
        q.addBindValue(v);
    DbExec(q);
    if (!q.next())
        return TLookupStatus::NotFound;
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

QString Tdm::GetOfficeName(int officeId)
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

int Tdm::GetOfficeTerm(int officeId)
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

bool Tdm::FilerIDExists(const QString &filerId)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select 1 from Orgs where filerid = ?"));
    q.addBindValue(filerId);
    DbExec(q);
    return q.next();
}

// ---- the committee row --------------------------------------------------------------------

void Tdm::cdsOrgNewRecord(QVariantMap &row)
{
    row.insert(QStringLiteral("OUTOFSTATE"), QStringLiteral("F"));
    row.insert(QStringLiteral("CANDINCUMBANT"), QStringLiteral("F"));
    for (const char *state :
         {"STATE", "MAILSTATE", "SPONSORSTATE", "CHSTATE", "TRSTATE", "CANDSTATE", "DESIGNEESTATE"})
        row.insert(QLatin1String(state), QStringLiteral("KV"));
    row.insert(QStringLiteral("REALLOCATIONFLAG"), QStringLiteral("N"));
}

void Tdm::cdsOrgBeforePost(QVariantMap &row)
{
    row.insert(QStringLiteral("MODIFIED_DATE"), QDateTime::currentDateTime());
    row.insert(QStringLiteral("MODIFIED_USER"), QStringLiteral("USER"));
}

void Tdm::InitOrgFields()
{
    const auto text = [](const TRecordSet &set, int source, const char *field) {
        return set.SourceValue(source, QLatin1String(field)).toString();
    };
    struct TCityLine
    {
        const char *name, *city, *state, *zip;
    };
    static const TCityLine cityLines[] = {
        {"Address3", "CITY", "STATE", "ZIP"},
        {"MailAddress3", "MAILCITY", "MAILSTATE", "MAILZIP"},
        {"ChAddress3", "CHCITY", "CHSTATE", "CHZIP"},
        {"TrAddress3", "TRCITY", "TRSTATE", "TRZIP"},
        {"CandAddress3", "CANDCITY", "CANDSTATE", "CANDZIP"},
    };
    for (const TCityLine &l : cityLines)
        cdsOrg->AddCalculatedField(QLatin1String(l.name), [l, text](const TRecordSet &set,
                                                                    int source) {
            return QVariant(FormatCityStateZip(
                text(set, source, l.city), text(set, source, l.state), text(set, source, l.zip)));
        });
    struct TAddress
    {
        const char *name, *line1, *line2, *city, *state, *zip;
    };
    static const TAddress addresses[] = {
        {"Address", "ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIP"},
        {"MailAddress", "MAILADDRESS1", "MAILADDRESS2", "MAILCITY", "MAILSTATE", "MAILZIP"},
        {"ChAddress", "CHADDRESS1", "CHADDRESS2", "CHCITY", "CHSTATE", "CHZIP"},
        {"TrAddress", "TRADDRESS1", "TRADDRESS2", "TRCITY", "TRSTATE", "TRZIP"},
    };
    for (const TAddress &a : addresses)
        cdsOrg->AddCalculatedField(
            QLatin1String(a.name), [a, text](const TRecordSet &set, int source) {
                return QVariant(JoinAddress(text(set, source, a.line1), text(set, source, a.line2),
                                            FormatCityStateZip(text(set, source, a.city),
                                                               text(set, source, a.state),
                                                               text(set, source, a.zip))));
            });
    // The description of the committee's type, from the committee types list.
    TRecordSet *types = cdsComType;
    cdsOrg->AddCalculatedField(
        QStringLiteral("CommitteeType"), [types](const TRecordSet &set, int source) {
            const QVariant id = set.SourceValue(source, QStringLiteral("COMMITTEETYPEID"));
            if (id.isNull() || !types->Active())
                return QVariant();
            const int r = types->Find({QStringLiteral("COMMITTEETYPEID")}, {id});
            return r < 0 ? QVariant() : types->Value(r, QStringLiteral("COMMITTEETYPEDESCRIPTION"));
        });
}

void Tdm::AddNameExportFields(TRecordSet &set, bool splitName)
{
    set.AddCalculatedField(QStringLiteral("Type"), [](const TRecordSet &s, int source) {
        const QVariant type = s.SourceValue(source, QStringLiteral("NAMETYPEID"));
        return QVariant(NameTypeCode(type.isNull() ? 0 : type.toInt()));
    });
    if (!splitName)
        return;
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

TWriteResult Tdm::SaveOrgRow(const QVariantMap &fields, bool inserting)
{
    // Only the columns of ORGS, spelled as the table spells them.
    QVariantMap given;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const qsizetype at = indexOfName(OrgColumns(), it.key().trimmed());
        if (at < 0)
            return TWriteResult::Refused;
        given.insert(OrgColumns().at(at), it.value());
    }
    const QString filerId = given.value(QStringLiteral("FILERID")).toString();
    if (!inserting && filerId.isEmpty())
        return TWriteResult::Refused;

    QVariantMap row;
    if (inserting) {
        cdsOrgNewRecord(row);
        row.insert(QStringLiteral("DELETED"), QStringLiteral("F"));
    }
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        row.insert(it.key(), it.value());
    cdsOrgBeforePost(row);

    const auto failed = [](const QString &message) {
        ShowMessage(QStringLiteral("Error posting data: ") + message);
        return TWriteResult::Failed;
    };
    for (const QString &column : OrgRequiredColumns()) {
        if (!inserting && !row.contains(column))
            continue; // left as it is
        const QVariant v = row.value(column);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return failed(QStringLiteral("Field '%1' must have a value").arg(column));
    }

    QStringList columns;
    QVariantList values;
    for (const QString &column : OrgColumns()) {
        if (!row.contains(column) || (!inserting && column == QLatin1String("FILERID")))
            continue;
        columns << column;
        values << row.value(column);
    }
    QString sql;
    if (inserting) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("insert into ORGS (") + columns.join(QLatin1String(", ")) +
              QStringLiteral(") values (") + marks.join(QLatin1String(", ")) + QLatin1Char(')');
    } else {
        sql = QStringLiteral("update ORGS set ") + columns.join(QLatin1String(" = ?, ")) +
              QStringLiteral(" = ? where FILERID = ?");
        values << filerId;
    }

    if (!m_db.transaction())
        return failed(DbErrorText(m_db.lastError()));
    try {
        int affected = 0;
        {
            QSqlQuery q(m_db);
            DbPrepare(q, sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            DbExec(q);
            affected = q.numRowsAffected();
        }
        if (!inserting && affected == 0) {
            m_db.rollback();
            return failed(QStringLiteral("Record not found or changed by another user"));
        }
        if (!m_db.commit())
            throw TDbError(DbErrorText(m_db.lastError()));
    } catch (const TDbError &e) {
        m_db.rollback();
        return failed(e.message());
    }
    if (cdsOrg->Active()) {
        cdsOrg->Refresh();
        cdsOrg->Locate(QStringLiteral("FILERID"), filerId);
    }
    return TWriteResult::Done;
}

void Tdm::PlaySaveSound()
{
    if (!m_opt->Sounds)
        return;
    // A high tone, then a low one.
    UI().Beep();
    UI().Beep();
}

void Tdm::PlayConfirmSound()
{
    if (m_opt->Sounds)
        UI().Beep();
}
