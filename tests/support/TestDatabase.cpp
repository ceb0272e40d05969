#include "TestDatabase.h"

#include "AppPaths.h"
#include "DatabaseSetup.h"
#include "DbError.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

namespace {
// The engine's lock files go to a folder of this test program's own, so that no
// other engine process on the machine (a stuck one included) shares or blocks them.
// Set once, before the first database call, and kept for the program's life.
void usePrivateFirebirdLock()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tlv-test-lock-XXXXXX"));
    static const bool set = [] {
        if (!folder.isValid())
            qFatal("cannot make a lock folder for the engine: %s",
                   qPrintable(folder.errorString()));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder.path()));
        return true;
    }();
    Q_UNUSED(set);
}

QString templateDatabase()
{
    usePrivateFirebirdLock();
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        const QString p = dir.path() + QStringLiteral("/template.gdb");
        const TResult created = TDatabaseSetup::CreateBaselineDatabase(
            p, QStringLiteral("sysdba"), TDatabaseSetup::DefaultDatabasePassword());
        if (!created.IsDone())
            qFatal("cannot create the template database: %s", qPrintable(created.Reason()));
        path = p;
    }
    return path;
}
} // namespace

TTestWorld::TTestWorld()
{
    m_oldData = qgetenv("TALLIVO_DATA_DIR");
    m_oldTemp = qgetenv("TEMP");
    qputenv("TALLIVO_DATA_DIR", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
    qputenv("TEMP", QFile::encodeName(m_dir.path() + QStringLiteral("/temp")));
    usePrivateFirebirdLock();
    TlvPaths::PrepareTimeZone();
    SetUserInteraction(&ui);
}

TTestWorld::~TTestWorld()
{
    stopDataModule();
    SetUserInteraction(nullptr);
    qputenv("TALLIVO_DATA_DIR", m_oldData);
    qputenv("TEMP", m_oldTemp);
}

QString TTestWorld::dataFolder() const
{
    return m_dir.path() + QStringLiteral("/data/");
}

void TTestWorld::createDatabase()
{
    QDir().mkpath(dataFolder());
    if (QFile::exists(databaseFile()))
        return;
    if (!QFile::copy(templateDatabase(), databaseFile()))
        qFatal("cannot copy the template database");
    QFile::setPermissions(databaseFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

Tdm &TTestWorld::startDataModule()
{
    createDatabase();
    m_dm = std::make_unique<Tdm>();
    g_dm = m_dm.get();
    if (m_dm->DataModuleCreate() != Tdm::TStartResult::Ok)
        qFatal("data module start-up failed: %s", qPrintable(ui.texts().join(QLatin1Char('|'))));
    return *m_dm;
}

void TTestWorld::stopDataModule()
{
    m_dm.reset();
}

void TTestWorld::addCommittee(const QString &filerId, int committeeType, const QString &name)
{
    exec(QStringLiteral("insert into ORGS (FILERID, COMMITTEETYPEID, NAME, ADDRESS1, CITY, STATE, "
                        "ZIP, CHNAME, TRNAME, MODIFIED_DATE, MODIFIED_USER) values (?, ?, ?, "
                        "'1 Main St', 'Capital City', 'KV', '40001', 'Chair Person', "
                        "'Treasurer Person', CURRENT_TIMESTAMP, 'USER')"),
         {filerId, committeeType, name});
    m_dm->OptData().SetLastOrg(filerId);
}

void TTestWorld::openCommittee(const QString &filerId, int committeeType)
{
    addCommittee(filerId, committeeType);
    m_dm->cdsOrg()->Open();
    if (!m_dm->cdsOrg()->Locate(QStringLiteral("FILERID"), filerId))
        qFatal("the committee just added is not in cdsOrg");
}

QVariant TTestWorld::scalar(const QString &sql, const QVariantList &values)
{
    return TestScalar(m_dm->tlvdb(), sql, values);
}

void TTestWorld::exec(const QString &sql, const QVariantList &values)
{
    TestExec(m_dm->tlvdb(), sql, values);
}

void TTestWorld::addName(TTestName name)
{
    if (name.filerId.isEmpty())
        name.filerId = m_dm->OptData().GetLastOrg();
    AddTestName(m_dm->tlvdb(), name);
}

void TTestWorld::addTransaction(TTestTransaction row)
{
    if (row.filerId.isEmpty())
        row.filerId = m_dm->OptData().GetLastOrg();
    AddTestTransaction(m_dm->tlvdb(), row);
}

namespace {
template <typename F> void withFileConnection(const QString &path, F f)
{
    const QString name = QStringLiteral("test-file-connection");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        TDatabaseSetup::ConfigureConnection(db, path, QStringLiteral("sysdba"),
                                            TDatabaseSetup::DefaultDatabasePassword());
        if (!db.open())
            qFatal("cannot open %s: %s", qPrintable(path), qPrintable(DbErrorText(db.lastError())));
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

void TTestWorld::execOnFile(const QStringList &statements)
{
    createDatabase();
    withFileConnection(databaseFile(), [&](QSqlDatabase &db) {
        // definitions each in their own transaction, as the engine wants
        for (const QString &sql : statements) {
            db.transaction();
            {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    qFatal("%s: %s", qPrintable(sql), qPrintable(DbErrorText(q.lastError())));
            }
            db.commit();
        }
    });
}

QVariant TTestWorld::scalarOnFile(const QString &sql)
{
    QVariant out;
    withFileConnection(databaseFile(), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(DbErrorText(q.lastError())));
        if (q.next())
            out = q.value(0);
    });
    return out;
}
