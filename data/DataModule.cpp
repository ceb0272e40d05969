#include "DataModule.h"
#include "DbTransaction.h"

#include "AppPaths.h"
#include "DatabaseSetup.h"
#include "DateUtil.h"
#include "DbError.h"
#include "IndexStatistics.h"
#include "IniFile.h"
#include "PrivateSettings.h"
#include "RevisionSteps.h"
#include "RunningLock.h"
#include "UserInteraction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

Tdm *g_dm = nullptr;

namespace {
const QString Updater = QStringLiteral("UPDATER");

// The attachments of starts whose wait the user ended, still held in the engine.
std::atomic<int> g_probesLeft{0};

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
    m_notices = new TDataNotices(this);
    connect(this, &Tdm::openWindowsRefreshRequested, m_notices,
            &TDataNotices::openWindowsRefreshRequested);
    connect(this, &Tdm::openWindowsChanged, m_notices, &TDataNotices::openWindowsChanged);
    m_log = std::make_unique<TLogFile>();
    m_log->SetPrefix(QStringLiteral("tlv"));
    m_log->SetExtension(QStringLiteral("LOG"));
    m_log->SetAutoFileName(true);
    m_log->SetAutoPath(false);
    m_log->SetAddDate(false);
    m_log->SetAddTime(true);
    m_log->SetAddMSecs(true);
    m_log->SetPurgeDays(30);
    SetDbFailureLog([this](const QString &text) { WriteLog(text); });
    m_cdsOrg = new TRecordSet(this);
    m_cdsOrg->SetSQL(QStringLiteral("select * from ORGS"));
    m_cdsOrg->SetKeyFields({QStringLiteral("FILERID")});
    m_cdsComType = new TRecordSet(this);
    m_cdsComType->SetSQL(
        QStringLiteral("select *\nfrom ComType\norder by CommitteeTypeDescription"));
    m_cdsComType->SetKeyFields({QStringLiteral("COMMITTEETYPEID")});
    InitOrgFields();

    TDataContext context;
    context.db = &m_db;
    context.opt = m_opt.get();
    context.org = &m_cdsOrg;
    context.sessionStart = &m_sessionStart;
    context.log = [this](const QString &text) { WriteLog(text); };
    context.changed = [this](const TDataChanges &changes) { RefreshOpenWindows(changes); };
    context.noteTransaction = [this](int transId) { NoteTransactionWritten(transId); };
    m_lookups = std::make_unique<TLookups>(context);
    m_calendar = std::make_unique<TCalendar>(context, *m_lookups);
    m_limits = std::make_unique<TLimits>(context, *m_calendar);
    m_posting = std::make_unique<TPosting>(context);
    m_store = std::make_unique<TCommitteeStore>(context);
}

Tdm::~Tdm()
{
    DataModuleDestroy();
    SetDbFailureLog({});
    if (g_dm == this)
        g_dm = nullptr;
}

void Tdm::DataModuleDestroy()
{
    m_execQuery.reset();
    if (m_cdsOrg) {
        m_cdsOrg->Close();
        m_cdsOrg->SetConnection(QSqlDatabase());
    }
    if (m_cdsComType) {
        m_cdsComType->Close();
        m_cdsComType->SetConnection(QSqlDatabase());
    }
    if (m_db.isValid()) {
        m_upgradeTrans.reset();
        TDbTransaction::Forget(m_db);
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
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
    m_tempFolder = TlvPaths::ForceTempFolder();
}

QString Tdm::AlreadyRunningText()
{
    return QStringLiteral("Tallivo is already running with this database.");
}

QString Tdm::UnreadableRevisionText()
{
    return QStringLiteral("The revision of these books cannot be read: they were not made "
                          "whole, or this user may not read them.\n");
}

QString Tdm::ServerSilentText(const QString &server)
{
    return QStringLiteral("The database server %1 took the connection but did not answer "
                          "within %2 seconds. Check that the server is running, then start "
                          "Tallivo again.")
        .arg(server)
        .arg(TDatabaseSetup::ServerConnectTimeout);
}

QString Tdm::EngineWaitText(const QString &server)
{
    if (server.isEmpty())
        return QStringLiteral("Waiting for the database engine. Another program may have the "
                              "database open; Tallivo starts as soon as it is free.");
    return QStringLiteral("Tallivo is waiting for the database server %1; it starts as soon as "
                          "the server answers.")
        .arg(server);
}

QString Tdm::OtherProgramWaitText()
{
    return QStringLiteral("Another Tallivo has these books open. Tallivo looks again for up to "
                          "%1 seconds and starts if they are let go.")
        .arg(OtherProgramWait);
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
    // never reuse an earlier connection
    DataModuleDestroy();
    m_waitEnded = false;
    // the options hold their defaults (made with the module); no debug output yet
    m_debugMode = false;
    // dates as text are fixed "MM/dd/yyyy" helpers (TlvDate); the private temporary folder
    try {
        InitTempFolder();
    } catch (const std::exception &e) {
        ShowMessage(QString::fromStdString(e.what()));
        return TStartResult::Fatal;
    }
    // the data folder, made when missing
    const QString dataFolder = ForceDataFolder();
    // what the exit check compares stamps with
    m_sessionStart = QDateTime::currentDateTime();
    // the day's log in the data folder
    m_log->SetPath(dataFolder + QStringLiteral("log/"));
    // where the program runs from and which settings it reads
    WriteLog(QStringLiteral("AppPath=") + dataFolder);
    WriteLog(QStringLiteral("IniFile=") + GetIniFileName());
    // a settings file holding the database password is the owner's alone
    if (const QString made = MakePasswordSettingsPrivate(GetIniFileName()); !made.isEmpty())
        WriteLog(made);
    // a settings file that cannot be saved is said once, here; its later failures are logged
    TIniFile ini(GetIniFileName());
    const QString unsaved = ini.CheckWritable();
    if (!unsaved.isEmpty()) {
        WriteLog(unsaved);
        ShowMessage(unsaved);
    }
    // the updater's settings: the time of the last update and the server's address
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
    // the database, the user and the password the settings name
    const QString db = QStringLiteral("db");
    const bool pathExists = ini.ValueExists(db, QStringLiteral("path"));
    m_databaseFile =
        DatabaseFileName(ini.ReadString(db, QStringLiteral("path"), QString()), pathExists);
    const QString user = ini.ReadString(db, QStringLiteral("username"), QStringLiteral("sysdba"));
    const QString password = ini.ValueExists(db, QStringLiteral("password"))
                                 ? ini.ReadString(db, QStringLiteral("password"), QString())
                                 : TDatabaseSetup::DefaultDatabasePassword();
    // the engine's lock folder, private like the temporary folder
    try {
        TlvPaths::PrepareFirebirdLock();
    } catch (const std::exception &e) {
        WriteLog(QString::fromStdString(e.what()));
        ShowMessage(QString::fromStdString(e.what()));
        return TStartResult::Fatal;
    }
    TlvPaths::PrepareTimeZone();
    // open the database; a missing file is never made here
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    TDatabaseSetup::ConfigureConnection(m_db, m_databaseFile, user, password);
    m_cdsOrg->SetConnection(m_db);
    m_cdsComType->SetConnection(m_db);
    const bool local = !TDatabaseSetup::IsServerDatabaseName(m_databaseFile);
    bool opened = false;
    QString openError;
    if (TRunningLock::IsHeld(TRunningLock::LockFileName(dataFolder))) {
        // another start on this data folder: its engine holds the file
        openError = AlreadyRunningText();
    } else if (local && !QFileInfo::exists(m_databaseFile)) {
        openError = QStringLiteral("The database file does not exist.");
    } else if (local && m_databaseFile.contains(QLatin1Char(':'))) {
        // the engine reads any ":" as the end of a server name and refuses the file
        openError = QStringLiteral("The database engine cannot open a file whose path contains "
                                   "\":\". Move the database to a folder without \":\" and "
                                   "change the path in the settings.");
    } else {
        const TDatabaseSetup::TAttachProbe probe = WaitForEngine(user, password);
        if (m_waitEnded) {
            // the user closed the wait window: the start ends, as it would refused
        } else if (probe.silent) {
            WriteLog(QStringLiteral("The database engine says: ") + probe.engineText);
            openError = ServerSilentText(TDatabaseSetup::ServerOfDatabaseName(m_databaseFile));
        } else if (!probe.answered) {
            // the engine's refusal, as the open would give it: the open itself, through
            // the driver, would next ask a server of this machine for a local file
            openError = probe.engineText;
            WriteLog(QStringLiteral("The database engine says: ") + openError);
            if (IsDatabaseInUseMessage(openError))
                openError = AlreadyRunningText();
        } else {
            opened = m_db.open();
            if (!opened) {
                openError = DbErrorText(m_db.lastError());
                WriteLog(QStringLiteral("The database engine says: ") + openError);
                if (IsDatabaseInUseMessage(openError))
                    openError = AlreadyRunningText();
            } else if (!local) {
                // a server lets any number of programs attach: the engine's list of
                // attachments tells whether another program has these books
                if (const QString other = OtherProgramOnServerBooks(); !other.isEmpty()) {
                    if (!m_waitEnded)
                        WriteLog(other);
                    openError = AlreadyRunningText();
                    opened = false;
                }
            }
        }
    }
    if (!opened) {
        // the books are let go before the message, which may wait long for its answer
        DataModuleDestroy();
        WriteLog(QStringLiteral("Error opening database ") + m_databaseFile);
        // a wait the user ended is not told back to them
        if (!m_waitEnded)
            ShowMessage(QStringLiteral("Error opening database ") + m_databaseFile +
                        QLatin1Char('\n') + openError);
        return TStartResult::Fatal;
    }
    // the revision the database is at, then up to the current one; books whose
    // revision cannot be read (made in part, or not this user's to read) end the start
    try {
        m_databaseRevision = ReadDatabaseRevision();
    } catch (const TDbError &e) {
        // let go of the books before the message; the log gets the engine's words
        DataModuleDestroy();
        ShowDbFailure(e, QStringLiteral("Error opening database ") + m_databaseFile +
                             QLatin1Char('\n') +
                             (e.ConnectionLost() ? QString() : UnreadableRevisionText()));
        return TStartResult::Fatal;
    }
    // a failure here leaves through the caller's general error handling
    UpgradeDatabase();
    EnsureIndexes();
    // the figures the engine chooses its plans by: after a new revision, and once
    // the books have grown much since they were computed
    KeepIndexStatistics(m_databaseRevision < CurrentRevision ? 1 : TIndexStatistics::MinimumGrowth);
    // the office codes of the reference rows
    UpdateOfficeCodes();
    // a fresh start is never a close for an update
    m_closingForUpdate = false;
    return TStartResult::Ok;
}

TDatabaseSetup::TAttachProbe Tdm::WaitForEngine(const QString &user, const QString &password)
{
    const QString file = m_databaseFile;
    if (!QCoreApplication::instance()) // no events to run: the probe simply waits
        return TDatabaseSetup::ProbeAttach(file, user, password);
    // What the probe and the start share. A start the user ends leaves the probe
    // behind, held in the engine until it answers or its time-out passes, and does
    // not wait for it: the probe's thread owns a share of this and nothing of the
    // start's, and tells the start's loop only while the start still waits for it.
    struct TProbeState
    {
        std::mutex mutex;
        TDatabaseSetup::TAttachProbe result;
        bool done = false;
        bool left = false; // counted in g_probesLeft
        QEventLoop *waiting = nullptr;
    };
    const auto state = std::make_shared<TProbeState>();
    QEventLoop loop;
    state->waiting = &loop;
    std::thread probe([state, file, user, password] {
        TDatabaseSetup::TAttachProbe result = TDatabaseSetup::ProbeAttach(file, user, password);
        const std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->done = true;
        if (state->left)
            --g_probesLeft;
        if (state->waiting)
            QMetaObject::invokeMethod(state->waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    bool waiting = false;
    const QString server = TDatabaseSetup::IsServerDatabaseName(file)
                               ? TDatabaseSetup::ServerOfDatabaseName(file)
                               : QString();
    const auto sayWaiting = [this, &waiting, &server] {
        waiting = true;
        WriteLog(QStringLiteral("Waiting for the database engine to open ") + m_databaseFile);
        if (m_engineWaitWindow)
            m_engineWaitWindow->EngineWaiting(true, EngineWaitText(server), [this] { EndWait(); });
    };
    QElapsedTimer waited;
    waited.start();
    QTimer notice;
    notice.setSingleShot(true);
    connect(&notice, &QTimer::timeout, &loop, sayWaiting);
    if (m_engineWaitNotice <= 0)
        sayWaiting();
    else
        notice.start(m_engineWaitNotice);
    // the probe's quit is queued to this thread, so it cannot pass before the loop runs
    RunWaitLoop(loop);
    notice.stop();
    TDatabaseSetup::TAttachProbe result;
    {
        const std::lock_guard lock(state->mutex);
        state->waiting = nullptr;
        if (state->done)
            result = state->result;
        else if (m_waitEnded) {
            state->left = true;
            ++g_probesLeft;
        }
    }
    if (m_waitEnded)
        probe.detach(); // the engine may hold it a minute more: the start does not wait
    else
        probe.join();
    if (waiting) {
        if (m_engineWaitWindow)
            m_engineWaitWindow->EngineWaiting(false, EngineWaitText(server), {});
        const QString said =
            m_waitEnded     ? QStringLiteral("The user ended the wait for the database engine "
                                                 "after %1 seconds")
            : result.silent ? QStringLiteral("The database server did not answer after %1 seconds")
                            : QStringLiteral("The database engine answered after %1 seconds");
        WriteLog(said.arg(double(waited.elapsed()) / 1000.0, 0, 'f', 1));
    }
    return result;
}

bool Tdm::AttachmentLeftWaiting()
{
    return g_probesLeft > 0;
}

void Tdm::RunWaitLoop(QEventLoop &loop)
{
    if (m_waitEnded)
        return;
    m_waitLoop = &loop;
    loop.exec();
    m_waitLoop = nullptr;
}

void Tdm::EndWait()
{
    m_waitEnded = true;
    if (m_waitLoop)
        m_waitLoop->quit();
}

namespace {
const QString ProgramMark = QStringLiteral("TALLIVO_PROGRAM");

// Sets (or, with a null value, removes) this attachment's mark.
void setProgramMark(const QSqlDatabase &db, const QVariant &value)
{
    TDbTransaction trans(db);
    QSqlQuery q(db);
    DbPrepare(q, QStringLiteral("select RDB$SET_CONTEXT('USER_SESSION', ?, ?) from RDB$DATABASE"));
    q.bindValue(0, ProgramMark);
    q.bindValue(1, value);
    DbExec(q);
    q.next(); // the engine sets it as it gives the row
    q.finish();
    trans.Commit();
}

// What the engine lists of another attachment's mark on the same books, for the
// log; empty when there is none.
QString otherProgramMark(const QSqlDatabase &db)
{
    // a transaction of its own: the engine's list as it is now
    TDbTransaction trans(db);
    QSqlQuery q(db);
    DbPrepare(q, QStringLiteral("select a.MON$ATTACHMENT_ID, a.MON$USER, a.MON$REMOTE_ADDRESS, "
                                "a.MON$REMOTE_PROCESS, a.MON$REMOTE_PID, a.MON$TIMESTAMP\n"
                                "from MON$CONTEXT_VARIABLES v\n"
                                "join MON$ATTACHMENTS a on a.MON$ATTACHMENT_ID = "
                                "v.MON$ATTACHMENT_ID\n"
                                "where v.MON$VARIABLE_NAME = ? and v.MON$ATTACHMENT_ID <> "
                                "CURRENT_CONNECTION"));
    q.bindValue(0, ProgramMark);
    DbExec(q);
    QString other;
    if (q.next()) {
        other = QStringLiteral("Another Tallivo has the books open on the server: "
                               "attachment %1 of %2 from %3 (%4, process %5) since %6")
                    .arg(q.value(0).toString(), q.value(1).toString().trimmed(),
                         q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                         q.value(4).toString(), TlvDate::formatDateTime(q.value(5).toDateTime()));
    }
    q.finish();
    trans.Commit();
    return other;
}

// How long a start waits before it looks again for another program's mark: a
// length of its own each time.
int pauseBeforeLookingAgain()
{
    return 200 + int(QRandomGenerator::global()->bounded(300));
}
} // namespace

QString Tdm::OtherProgramOnServerBooks()
{
    // The mark is a variable of this attachment's session, which the engine lists
    // with the attachment to whoever may see it (the books' owner and the
    // administrator see every attachment, another user only its own). Marked first
    // and looked for after, so of two starts at once at least one sees the other,
    // and a start goes on only from a look that found no other mark.
    //
    // A program that ended a moment ago, even killed, stays listed until the server
    // has seen its connection go and undone its work: a start that finds another
    // mark takes its own away and looks again for a while, and goes on once the
    // other is gone. Two starts that find each other both step back; each looks
    // again after a wait of its own length, so one of them marks and looks alone.
    //
    // While it looks again the wait window says so; the user may end the wait there.
    QElapsedTimer waited;
    waited.start();
    bool lookedAgain = false;
    const auto endLooking = [this, &lookedAgain] {
        if (lookedAgain && m_engineWaitWindow)
            m_engineWaitWindow->EngineWaiting(false, OtherProgramWaitText(), {});
    };
    try {
        for (;;) {
            setProgramMark(m_db, QStringLiteral("1"));
            QString other = otherProgramMark(m_db);
            if (other.isEmpty())
                break;
            if (!lookedAgain) {
                WriteLog(
                    other +
                    QStringLiteral("; looking again for up to %1 seconds").arg(OtherProgramWait));
                lookedAgain = true;
                if (m_engineWaitWindow)
                    m_engineWaitWindow->EngineWaiting(true, OtherProgramWaitText(),
                                                      [this] { EndWait(); });
            }
            setProgramMark(m_db, QVariant());
            do {
                if (waited.elapsed() >= OtherProgramWait * 1000) {
                    endLooking();
                    return other;
                }
                const int pause = pauseBeforeLookingAgain();
                if (QCoreApplication::instance()) {
                    QEventLoop loop;
                    QTimer::singleShot(pause, &loop, &QEventLoop::quit);
                    RunWaitLoop(loop);
                } else {
                    QThread::msleep(pause);
                }
                if (m_waitEnded) {
                    endLooking();
                    WriteLog(QStringLiteral("The user ended the wait for the other Tallivo after "
                                            "%1 seconds")
                                 .arg(double(waited.elapsed()) / 1000.0, 0, 'f', 1));
                    return other;
                }
                other = otherProgramMark(m_db);
            } while (!other.isEmpty());
        }
        endLooking();
        if (lookedAgain)
            WriteLog(QStringLiteral("No other Tallivo has the books open after %1 seconds")
                         .arg(double(waited.elapsed()) / 1000.0, 0, 'f', 1));
        return QString();
    } catch (const TDbError &e) {
        endLooking();
        // the list could not be read: the start goes on, as before
        WriteLog(QStringLiteral("The attachments of the books could not be read: ") + e.message());
        return QString();
    }
}

int Tdm::ReadDatabaseRevision()
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select DATABASEREVISION from GLOBALCONTROL")))
        throw TDbError(DbErrorText(q.lastError()));
    if (!q.next()) {
        if (q.lastError().isValid())
            throw TDbError(DbErrorText(q.lastError()));
        throw TDbError(QStringLiteral("GLOBALCONTROL holds no row."));
    }
    const int revision = q.value(0).toInt();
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

bool Tdm::InTransaction() const
{
    return TDbTransaction::Active(m_db);
}

void Tdm::UpgradeStartTrans()
{
    if (!Connected())
        return;
    m_upgradeTrans.reset();
    m_upgradeTrans = std::make_unique<TDbTransaction>(m_db);
}

void Tdm::UpgradeCommitTrans()
{
    if (!Connected() || !m_upgradeTrans)
        return;
    if (m_execQuery)
        m_execQuery->clear();
    const std::unique_ptr<TDbTransaction> trans = std::move(m_upgradeTrans);
    trans->Commit();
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
    if (!m_upgradeTrans)
        return;
    if (m_execQuery)
        m_execQuery->clear();
    const std::unique_ptr<TDbTransaction> trans = std::move(m_upgradeTrans);
    try {
        trans->Rollback();
    } catch (const TDbError &e) {
        WriteLog(e.message()); // the connection is marked; later writes say so
    }
}

void Tdm::UpgradeDatabase()
{
    const int r = m_databaseRevision;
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

void Tdm::EnsureIndexes()
{
    try {
        QStringList statements;
        {
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            DbPrepare(q,
                      QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = ?"));
            const auto exists = [&q](const QString &name) {
                q.bindValue(0, name);
                DbExec(q);
                const bool found = q.next() && q.value(0).toInt() > 0;
                q.finish();
                return found;
            };
            for (const TIndexStep &index : IndexSteps()) {
                if (!index.supersedes.isEmpty() && exists(index.supersedes))
                    statements << QStringLiteral("DROP INDEX ") + index.supersedes;
                if (!exists(index.name))
                    statements << index.create;
            }
        }
        if (statements.isEmpty())
            return;
        UpgradeStartTrans();
        for (const QString &statement : statements)
            ExecSQL(statement);
        UpgradeCommitTrans();
    } catch (const TDbError &e) {
        // The program works without them, only slower: the next start tries again.
        WriteLog(QStringLiteral("Exception during index check. ") + e.message());
        RollbackIfActive();
    }
}

void Tdm::KeepIndexStatistics(int minimumGrowth)
{
    QString reason;
    if (!TIndexStatistics::RefreshWhenStale(m_db, &reason, minimumGrowth))
        WriteLog(QStringLiteral("Exception during index statistics. ") + reason);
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
    for (const char *table : {"TRANSACT", "NAMELIST"}) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        DbPrepare(q, QStringLiteral("select 1 from RDB$DATABASE\nwhere exists (select 1 from %1\n"
                                    "where filerid = ?\nand Modified_Date >= ?)")
                         .arg(QLatin1String(table)));
        q.addBindValue(filer);
        q.addBindValue(m_sessionStart);
        DbExec(q);
        if (q.next())
            return true;
    }
    return false;
}

void Tdm::WriteLog(const QString &message)
{
    m_log->Log(message);
}

int Tdm::GetNextID(TIdKind kind)
{
    return NextCommitteeID(m_db, kind, m_opt->GetLastOrg());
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

QString Tdm::GetCurrentFilerID() const
{
    return m_opt->GetLastOrg();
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
        m_cdsOrg->AddCalculatedField(QLatin1String(l.name), [l, text](const TRecordSet &set,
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
        m_cdsOrg->AddCalculatedField(
            QLatin1String(a.name), [a, text](const TRecordSet &set, int source) {
                return QVariant(JoinAddress(text(set, source, a.line1), text(set, source, a.line2),
                                            FormatCityStateZip(text(set, source, a.city),
                                                               text(set, source, a.state),
                                                               text(set, source, a.zip))));
            });
    // The description of the committee's type, from the committee types list.
    TRecordSet *types = m_cdsComType;
    m_cdsOrg->AddCalculatedField(
        QStringLiteral("CommitteeType"), [types](const TRecordSet &set, int source) {
            const QVariant id = set.SourceValue(source, QStringLiteral("COMMITTEETYPEID"));
            if (id.isNull() || !types->Active())
                return QVariant();
            const int r = types->Find({QStringLiteral("COMMITTEETYPEID")}, {id});
            return r < 0 ? QVariant() : types->Value(r, QStringLiteral("COMMITTEETYPEDESCRIPTION"));
        });
}

void Tdm::PlaySaveSound()
{
    m_posting->PlaySaveSound();
}

void Tdm::PlayConfirmSound()
{
    m_posting->PlayConfirmSound();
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

// ---- backup, restore and the limit check-up ---------------------------------------------

void Tdm::CloseCommittee()
{
    if (m_committeeWindow) {
        m_committeeWindow->CloseCommittee();
        return;
    }
    m_opt->SetLastOrg(QString());
}

bool Tdm::OpenCommittee(const QString &filerId)
{
    if (m_committeeWindow)
        return m_committeeWindow->OpenCommittee(filerId);
    if (filerId.isEmpty() || !m_cdsOrg->Locate(QStringLiteral("FILERID"), filerId))
        return false;
    m_opt->SetLastOrg(filerId);
    return true;
}
