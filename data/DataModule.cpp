#include "DataModule.h"

#include "AppPaths.h"
#include "DatabaseSetup.h"
#include "DateUtil.h"
#include "DbError.h"
#include "IniFile.h"
#include "RevisionSteps.h"
#include "UserInteraction.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>

Tdm *g_dm = nullptr;

namespace {
const QString Updater = QStringLiteral("UPDATER");

QDateTime wholeSeconds(const QDateTime &dt)
{
    QDateTime out = dt;
    out.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return out;
}
} // namespace

Tdm::Tdm(QObject *parent) : QObject(parent)
{
    m_connectionName = QStringLiteral("tlvdb-") + QUuid::createUuid().toString(QUuid::Id128);
    m_opt = std::make_unique<TOptData>(this);
    m_log = std::make_unique<TLogFile>();
    m_log->SetPrefix(QStringLiteral("tlv"));
    m_log->SetExtension(QStringLiteral("LOG"));
    m_log->SetAutoFileName(true);
    m_log->SetAutoPath(false);
    m_log->SetAddDate(false);
    m_log->SetAddTime(true);
    m_log->SetAddMSecs(true);
    m_log->SetPurgeDays(30);
    cdsOrg = new TRecordSet(this);
    cdsOrg->SetSQL(QStringLiteral("select * from ORGS"));
    cdsOrg->SetKeyFields({QStringLiteral("FILERID")});
    cdsComType = new TRecordSet(this);
    cdsComType->SetSQL(QStringLiteral("select *\nfrom ComType\norder by CommitteeTypeDescription"));
    cdsComType->SetKeyFields({QStringLiteral("COMMITTEETYPEID")});
    InitOrgFields();
    if (!g_dm)
        g_dm = this;
}

Tdm::~Tdm()
{
    DataModuleDestroy();
    if (g_dm == this)
        g_dm = nullptr;
}

void Tdm::DataModuleDestroy()
{
    m_execQuery.reset();
    m_nextIdQuery.reset();
    if (cdsOrg) {
        cdsOrg->Close();
        cdsOrg->SetConnection(QSqlDatabase());
    }
    if (cdsComType) {
        cdsComType->Close();
        cdsComType->SetConnection(QSqlDatabase());
    }
    if (m_db.isValid()) {
        if (m_inTransaction)
            m_db.rollback();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_inTransaction = false;
}

QString Tdm::GetDataFolder()
{
    return TlvPaths::DataFolder();
}

QString Tdm::ForceDataFolder()
{
    return TlvPaths::ForceDataFolder();
}

QString Tdm::GetIniFileName()
{
    return TlvPaths::IniFileName();
}

void Tdm::InitTempFolder()
{
    TempFolder = TlvPaths::ForceTempFolder();
}

QString Tdm::DatabaseFileName(const QString &pathSetting, bool pathKeyExists)
{
    QString path = pathKeyExists ? pathSetting : GetDataFolder();
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path + QStringLiteral("tlvdb.gdb");
}

Tdm::TStartResult Tdm::DataModuleCreate()
{
    // 1. never reuse an earlier connection
    DataModuleDestroy();
    // 2. the options hold their defaults (made with the module); 3.
    DebugMode = false;
    // 4. dates as text are fixed "MM/dd/yyyy" helpers (TlvDate).
    // 5.
    try {
        InitTempFolder();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        return TStartResult::Fatal;
    }
    // 6.
    const QString dataFolder = ForceDataFolder();
    // 7.
    SessionStart = QDateTime::currentDateTime();
    // 8.
    m_log->SetPath(dataFolder + QStringLiteral("log/"));
    // 9.
    WriteLog(QStringLiteral("AppPath=") + dataFolder);
    WriteLog(QStringLiteral("IniFile=") + GetIniFileName());
    // 10.
    TIniFile ini(GetIniFileName());
    {
        const QString exe =
            QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        const QFileInfo exeInfo(exe);
        const QDateTime exeDate =
            wholeSeconds(!exe.isEmpty() && exeInfo.exists() ? exeInfo.lastModified()
                                                            : QDateTime::currentDateTime());
        if (ini.ValueExists(Updater, QStringLiteral("LastSFUpdate"))) {
            const QDateTime last = wholeSeconds(ini.ReadDateTime(
                Updater, QStringLiteral("LastSFUpdate"), QDateTime::currentDateTime()));
            WriteLog(QStringLiteral("Read LastSFUpdate from INIFile: ") +
                     TlvDate::formatDateTime(last));
            if (exeDate > last) {
                WriteLog(QStringLiteral("Saving Update Date from exetime: ") +
                         TlvDate::formatDateTime(exeDate));
                ini.WriteDateTime(Updater, QStringLiteral("LastSFUpdate"), exeDate);
            }
        } else {
            WriteLog(QStringLiteral("Saving Update Date from exetime: ") +
                     TlvDate::formatDateTime(exeDate));
            ini.WriteDateTime(Updater, QStringLiteral("LastSFUpdate"), exeDate);
        }
        if (!ini.ValueExists(Updater, QStringLiteral("UpdateURL")))
            ini.WriteString(Updater, QStringLiteral("UpdateURL"), TOptData::UpdateIniURL());
    }
    // 11.
    const QString db = QStringLiteral("db");
    const bool pathExists = ini.ValueExists(db, QStringLiteral("path"));
    DatabaseFile =
        DatabaseFileName(ini.ReadString(db, QStringLiteral("path"), QString()), pathExists);
    const QString user = ini.ReadString(db, QStringLiteral("username"), QStringLiteral("sysdba"));
    const QString password = ini.ValueExists(db, QStringLiteral("password"))
                                 ? ini.ReadString(db, QStringLiteral("password"), QString())
                                 : TDatabaseSetup::DefaultDatabasePassword();
    // 12.
    TlvPaths::PrepareFirebirdLock();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    TDatabaseSetup::ConfigureConnection(m_db, DatabaseFile, user, password);
    cdsOrg->SetConnection(m_db);
    cdsComType->SetConnection(m_db);
    bool opened = m_db.open();
    QString openError = opened ? QString() : DbErrorText(m_db.lastError());
    if (opened && !DatabaseFile.contains(QLatin1Char(':')) && !QFileInfo::exists(DatabaseFile)) {
        opened = false; // never let the engine make a database the installation did not
        openError = QStringLiteral("The database file does not exist.");
    }
    if (!opened) {
        WriteLog(QStringLiteral("Error opening database ") + DatabaseFile);
        ShowMessage(QStringLiteral("Error opening database ") + DatabaseFile + QLatin1Char('\n') +
                    openError);
        DataModuleDestroy();
        return TStartResult::Fatal;
    }
    // 13.
    DatabaseRevision = ReadDatabaseRevision();
    // 14. a failure here leaves through the caller's general error handling
    UpgradeDatabase();
    // 15.
    UpdateOfficeCodes();
    // 16.
    ClosingForUpdate = false;
    return TStartResult::Ok;
}

int Tdm::ReadDatabaseRevision()
{
    QSqlQuery q(m_db);
    int revision = 0;
    if (q.exec(QStringLiteral("select DATABASEREVISION from GLOBALCONTROL")) && q.next())
        revision = q.value(0).toInt();
    else if (q.lastError().isValid())
        throw TDbError(DbErrorText(q.lastError()));
    q.finish();
    return revision;
}

void Tdm::ExecSQL(const QString &statement)
{
    ExecSQL(statement, {});
}

void Tdm::ExecSQL(const QString &statement, const QVariantList &values)
{
    if (!m_execQuery)
        m_execQuery = std::make_unique<QSqlQuery>(m_db);
    QSqlQuery &q = *m_execQuery;
    q.clear();
    if (values.isEmpty()) {
        if (!q.exec(statement))
            throw TDbError(DbErrorText(q.lastError()));
    } else {
        DbPrepare(q, statement);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        DbExec(q);
    }
    q.finish();
}

void Tdm::UpgradeStartTrans()
{
    if (!Connected())
        return;
    if (!m_db.transaction())
        throw TDbError(DbErrorText(m_db.lastError()));
    m_inTransaction = true;
}

void Tdm::UpgradeCommitTrans()
{
    if (!Connected())
        return;
    if (m_execQuery)
        m_execQuery->clear();
    const bool ok = m_db.commit();
    if (!ok)
        throw TDbError(DbErrorText(m_db.lastError()));
    m_inTransaction = false;
}

void Tdm::OfficeCodesStartTrans()
{
    UpgradeStartTrans();
}

void Tdm::OfficeCodesCommitTrans()
{
    UpgradeCommitTrans();
}

void Tdm::RollbackIfActive()
{
    if (Connected() && m_inTransaction) {
        if (m_execQuery)
            m_execQuery->clear();
        m_db.rollback();
        m_inTransaction = false;
    }
}

void Tdm::UpgradeDatabase()
{
    const int r = DatabaseRevision;
    if (r >= CurrentRevision)
        return;
    try {
        for (const TRevisionStep &step : RevisionSteps()) {
            if (r >= step.revision)
                continue;
            if (!step.ownTransactionStatement.isEmpty()) {
                UpgradeStartTrans();
                try {
                    ExecSQL(step.ownTransactionStatement);
                    UpgradeCommitTrans();
                } catch (const TDbError &) {
                    RollbackIfActive(); // the column is there already
                }
            }
            UpgradeStartTrans();
            for (const QString &statement : step.statements)
                ExecSQL(statement);
            UpgradeCommitTrans();
        }
        UpgradeStartTrans();
        ExecSQL(RevisionClosingStatement());
        UpgradeCommitTrans();
        UpgradeStartTrans();
        ExecSQL(RevisionFinalStatement());
        UpgradeCommitTrans();
    } catch (const TDbError &e) {
        WriteLog(QStringLiteral("Exception during update database. ") + e.message());
        RollbackIfActive();
        throw;
    }
}

void Tdm::UpdateOfficeCodes()
{
    try {
        OfficeCodesStartTrans();
        for (const QString &statement : OfficeCodeStatements())
            ExecSQL(statement);
        OfficeCodesCommitTrans();
    } catch (const std::exception &) {
        // The refresh is quiet; a failed insert never leaves its delete committed.
        RollbackIfActive();
    }
}

bool Tdm::DataChangedSinceStart()
{
    const QString filer = m_opt->GetLastOrg();
    bool changed = false;
    for (const char *table : {"TRANSACT", "NAMELIST"}) {
        QSqlQuery q(m_db);
        DbPrepare(
            q, QStringLiteral("select count(*) from %1\nwhere filerid = ?\nand Modified_Date >= ?")
                   .arg(QLatin1String(table)));
        q.addBindValue(filer);
        q.addBindValue(SessionStart);
        DbExec(q);
        if (q.next() && q.value(0).toLongLong() > 0)
            changed = true;
    }
    return changed;
}

void Tdm::WriteLog(const QString &message)
{
    m_log->Log(message);
}

int Tdm::GetNextID(TIdKind kind)
{
    const QString sql =
        kind == TIdKind::TransId
            ? QStringLiteral("select max(TRANSID)\n  from TRANSACT\n where FilerID = ?")
            : QStringLiteral("select max(NAMEID)\n  from NAMELIST\n where FilerID = ?");
    m_nextIdQuery = std::make_unique<QSqlQuery>(m_db);
    QSqlQuery &q = *m_nextIdQuery;
    DbPrepare(q, sql);
    q.addBindValue(m_opt->GetLastOrg());
    DbExec(q);
    int next = 1;
    if (q.next() && !q.value(0).isNull())
        next = q.value(0).toInt() + 1;
    q.finish();
    return next;
}

int Tdm::GetNextID(const QString &table, const QString &field)
{
    if (table.compare(QLatin1String("TRANSACT"), Qt::CaseInsensitive) == 0 &&
        field.compare(QLatin1String("TRANSID"), Qt::CaseInsensitive) == 0)
        return GetNextID(TIdKind::TransId);
    if (table.compare(QLatin1String("NAMELIST"), Qt::CaseInsensitive) == 0 &&
        field.compare(QLatin1String("NAMEID"), Qt::CaseInsensitive) == 0)
        return GetNextID(TIdKind::NameId);
    throw std::invalid_argument("GetNextID: unknown table or field");
}
