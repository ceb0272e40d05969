/*
 * Makes, fills, probes, inspects and drops Firebird databases. Creating, probing and dropping go
 * through the client library's own calls, while loading the baseline and inspecting run SQL over
 * short-lived QIBASE connections. A new database gets its definitions first and its rows last in
 * one transaction, and inspection relies on that order to tell finished books from those a stopped
 * set-up left. Whether a name means a server or a local file is decided in one place, and the
 * attachment parameters, the time-out test and the file handling follow from it.
 */
#include "DatabaseSetup.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "AppPaths.h"
#include "DbError.h"
#include "DbTransaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>
#include <ibase.h>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope; used inside TDatabaseSetup it would not link.
static void initResources()
{
    Q_INIT_RESOURCE(db);
}

namespace TDatabaseSetup {

// Reads line by line and looks for the terminator only at the end of a trimmed line. Two
// statements on one line, "A; B;", therefore come out as the single statement "A; B", so a script
// has to start each statement on a new line.
QStringList SplitScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    static const QRegularExpression setTerm(
        QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s+(\\S+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = QString(script)
                                  .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .split(QLatin1Char('\n'));
    // Drops empty statements and the script's own commits, since LoadBaseline decides where the
    // transactions end.
    auto flush = [&](QString stmt) {
        stmt = stmt.trimmed();
        if (stmt.isEmpty())
            return;
        if (stmt.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0 ||
            stmt.compare(QLatin1String("COMMIT WORK"), Qt::CaseInsensitive) == 0)
            return;
        out << stmt;
    };
    for (const QString &line : lines) {
        // Comment lines are dropped only between statements; within one they stay in its text and
        // go to the engine with it. Thanks to this a statement's text begins with its keyword,
        // which isDefinition and baselineObjects need.
        if (current.trimmed().isEmpty() && line.trimmed().startsWith(QLatin1String("--")))
            continue;
        const auto m = setTerm.match(line);
        if (m.hasMatch() && current.trimmed().isEmpty()) {
            // "SET TERM ^ ;" while ";" ends statements, "SET TERM ; ^" while "^" does
            QString newTerm = m.captured(1);
            // The second word has to be the terminator in force; otherwise the line is skipped and
            // the terminator stays as it was.
            if (m.captured(2) != term)
                continue;
            term = newTerm;
            continue;
        }
        current += line;
        current += QLatin1Char('\n');
        const QString trimmed = line.trimmed();
        if (trimmed.endsWith(term)) {
            // The trailing line break goes first, so that the chop takes off exactly the
            // terminator.
            QString stmt = current.trimmed();
            stmt.chop(term.size());
            flush(stmt);
            current.clear();
        }
    }
    // A last statement without a terminator still counts.
    flush(current);
    return out;
}

QString BaselineScript()
{
    initResources();
    QFile f(QStringLiteral(":/db/baseline.sql"));
    // An unreadable resource gives an empty script, which splits into no statements and which
    // LoadBaseline reports as missing.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool IsServerDatabaseName(const QString &name)
{
    return !name.startsWith(QLatin1Char('/')) && name.contains(QLatin1Char(':'));
}

QString ServerOfDatabaseName(const QString &name)
{
    const QLatin1String inet("inet://");
    if (name.startsWith(inet, Qt::CaseInsensitive)) {
        const qsizetype slash = name.indexOf(QLatin1Char('/'), inet.size());
        return slash < 0 ? name : name.left(slash);
    }
    qsizetype from = 0;
    if (name.startsWith(QLatin1Char('['))) // an IPv6 address holds ":" of its own
        from = qMax<qsizetype>(0, name.indexOf(QLatin1Char(']')));
    // In "[::1]/3050:/srv/a.gdb" the search starts at the "]", position 4, and finds the colon at
    // 10, giving "[::1]/3050". A "[" that is never closed makes the search start at 0.
    const qsizetype colon = name.indexOf(QLatin1Char(':'), from);
    return colon < 0 ? name : name.left(colon);
}

static QString statusText(const ISC_STATUS *status, QLatin1String between = QLatin1String(" "))
{
    char buf[512];
    const ISC_STATUS *p = status;
    QString text;
    // Each call words one entry of the status vector and moves p on to the next; it returns 0 at
    // the end.
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!text.isEmpty())
            text += between;
        text += QString::fromLocal8Bit(buf);
    }
    return text;
}

// The engine's words for a file that is not there: its open failed with "no such
// file", as the embedded engine's error number, or as the words a server hands on
// in its place (the server's system's, which are these on Linux in any locale a
// server runs in, or this machine's own).
static bool saysNoSuchFile(const ISC_STATUS *status)
{
    bool openFailed = false;
    // The vector is a row of kind and value pairs closed by isc_arg_end. A missing file counts
    // only after the open error has been met, because the same system error can follow other
    // failures.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = p[0];
        if (kind == isc_arg_gds && p[1] == isc_io_open_err) {
            openFailed = true;
        } else if (openFailed && kind == isc_arg_unix && p[1] == ENOENT) {
            return true;
        } else if (openFailed && kind == isc_arg_interpreted) {
            const char *words = reinterpret_cast<const char *>(p[1]);
            if (words && (std::strcmp(words, "No such file or directory") == 0 ||
                          std::strcmp(words, std::strerror(ENOENT)) == 0))
                return true;
        }
        // A counted string takes three places, kind, length and pointer; a step of two there would
        // read its pointer as the next kind.
        p += kind == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

// An attachment's parameters: who and the character set, as every connection of the
// program; for a server the time-out the client library keeps while it waits for the
// answer, for a file the embedded engine alone.
static QByteArray attachParameters(const QString &name, const QString &user,
                                   const QString &password, int timeoutSeconds)
{
    // The block is a version byte followed by items of tag, length and value. The length is a
    // single byte, so a value is cut at 255 bytes; "UTF8" is stored as its tag, 4 and the four
    // letters.
    QByteArray dpb(1, char(isc_dpb_version1));
    const auto addItem = [&dpb](char item, const QByteArray &value) {
        dpb += item;
        dpb += char(qMin<qsizetype>(value.size(), 255));
        dpb += value.left(255);
    };
    addItem(isc_dpb_user_name, user.toUtf8());
    addItem(isc_dpb_password, password.toUtf8());
    addItem(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    const bool server = IsServerDatabaseName(name);
    if (server) {
        QByteArray seconds; // a number in a parameter block: four bytes, lowest first
        // 60 seconds become the bytes 60, 0, 0, 0, whatever the byte order of this machine.
        for (int shift = 0; shift < 32; shift += 8)
            seconds += char((quint32(timeoutSeconds) >> shift) & 0xff);
        addItem(isc_dpb_connect_timeout, seconds);
    } else {
        addItem(isc_dpb_config, QByteArrayLiteral("Providers=Engine12"));
    }
    return dpb;
}

TAttachProbe ProbeAttach(const QString &name, const QString &user, const QString &password,
                         int timeoutSeconds)
{
    const QByteArray dpb = attachParameters(name, user, password, timeoutSeconds);
    const bool server = IsServerDatabaseName(name);
    const QByteArray file = name.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    QElapsedTimer waited;
    // The clock starts before the attachment because the length of the wait is what later tells a
    // silent server from a refusal.
    waited.start();
    TAttachProbe probe;
    if (isc_attach_database(status, 0, file.constData(), &db, short(dpb.size()), dpb.constData()) ==
            0 &&
        db) {
        probe.answered = true;
        isc_detach_database(status, &db);
        return probe;
    }
    // in the words the database driver gives for a failed open
    probe.absent = saysNoSuchFile(status);
    probe.engineText = statusText(status, QLatin1String(" - "));
    // the client library gives up after the time-out with the words of a refused
    // connection; a refusal by the server itself comes at once
    probe.silent = server && waited.elapsed() >= qint64(timeoutSeconds) * 1000 - 1000;
    return probe;
}

TResult CreateDatabaseFile(const QString &path, const QString &user, const QString &password,
                           const TMadeNotice &made)
{
    // Comes before the engine call below; an exception from here is turned into a failed result,
    // so callers have only the result to check.
    try {
        TlvPaths::PrepareFirebirdLock();
    } catch (const std::exception &e) {
        return TResult::failed(QString::fromStdString(e.what()));
    }
    TlvPaths::PrepareTimeZone();
    // Only a local path can be looked up from here; for a server name the engine's own answer
    // decides.
    if (!IsServerDatabaseName(path) && QFileInfo::exists(path)) {
        return TResult::failed(QStringLiteral("The database file already exists: ") + path);
    }
    // The values stand as literals inside the statement, so each quote is doubled: O'Neil is sent
    // as O''Neil.
    auto quoted = [](QString s) { return s.replace(QLatin1Char('\''), QLatin1String("''")); };
    const QByteArray sql =
        (QStringLiteral("CREATE DATABASE '") + quoted(path) + QStringLiteral("' USER '") +
         quoted(user) + QStringLiteral("' PASSWORD '") + quoted(password) +
         QStringLiteral("' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252"))
            .toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Both handles start at zero because there is nothing to attach to yet; on success db holds an
    // attachment to the new database, which must be detached below. The length 0 means that the
    // text ends at its null byte.
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), 3, nullptr))
        return TResult::failed(statusText(status));
    // Told only on success, so a caller that hears nothing knows that no database was made by this
    // call.
    if (made)
        made();
    isc_detach_database(status, &db);
    // the books of every committee, names and addresses: the owner's only
    if (!IsServerDatabaseName(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return TResult::done();
}

static bool isDefinition(const QString &stmt)
{
    static const QRegularExpression re(QStringLiteral("^(CREATE|ALTER|DROP|RECREATE)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(stmt).hasMatch();
}

TResult LoadBaseline(QSqlDatabase &db)
{
    const QStringList statements = SplitScript(BaselineScript());
    if (statements.isEmpty()) {
        return TResult::failed(QStringLiteral("The baseline script is missing."));
    }
    try {
        // Definitions are committed one by one, so that the rows can use them; the
        // rows, the revision row among them, come last in one transaction, so that
        // books stopped half-way hold no revision.
        for (const QString &stmt : statements) {
            if (!isDefinition(stmt))
                continue;
            TDbTransaction trans(db);
            {
                // The inner block ends the query before the commit, so no statement is still open
                // on the transaction when it closes.
                QSqlQuery q(db);
                if (!q.exec(stmt))
                    throw TDbError(DbErrorText(q.lastError()) + QStringLiteral("\n") +
                                   stmt.left(200));
            }
            trans.Commit();
        }
        TDbTransaction trans(db);
        {
            QSqlQuery q(db);
            // Goes through the whole list again and keeps the script's order, so a row that others
            // refer to has to stand before them in the script.
            for (const QString &stmt : statements) {
                if (isDefinition(stmt))
                    continue;
                if (!q.exec(stmt))
                    throw TDbError(DbErrorText(q.lastError()) + QStringLiteral("\n") +
                                   stmt.left(200));
            }
        }
        trans.Commit();
    } catch (const TDbError &e) {
        return TResult::failed(e.EngineText());
    }
    return TResult::done();
}

void ConfigureConnection(QSqlDatabase &db, const QString &path, const QString &user,
                         const QString &password)
{
    db.setDatabaseName(path);
    db.setUserName(user);
    db.setPassword(password);
    // Connection options take effect when the connection is opened, so this has to run before
    // open(). The database stores WIN1252 by default, and the engine converts to and from the
    // UTF-8 asked for here.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
}

TResult CreateBaselineDatabase(const QString &path, const QString &user, const QString &password,
                               const TMadeNotice &made)
{
    // The notice goes on to the creation step. A failure after that step leaves the database in
    // place, as nothing here drops it; InspectBooks can then tell what it holds.
    if (const TResult created = CreateDatabaseFile(path, user, password, made); !created.IsDone())
        return created;
    // A fresh name for each call, because addDatabase replaces a connection that already has the
    // same name.
    const QString name = QStringLiteral("tlvsetup-") + QUuid::createUuid().toString(QUuid::Id128);
    TResult result = TResult::Failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        ConfigureConnection(db, path, user, password);
        if (!db.open()) {
            result = TResult::failed(DbErrorText(db.lastError()));
        } else {
            result = LoadBaseline(db);
            db.close();
        }
    }
    // Stands behind the block so that the QSqlDatabase object is gone; Qt wants no copy or query
    // of a connection alive when it is removed.
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The tables and procedures the baseline script makes, as "TABLE NAME".
static QSet<QString> baselineObjects()
{
    static const QRegularExpression made(QStringLiteral("^CREATE\\s+(TABLE|PROCEDURE)\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QSet<QString> objects;
    for (const QString &stmt : SplitScript(BaselineScript())) {
        // Upper case matches how the engine stores unquoted names: "create table Abc" is kept as
        // "TABLE ABC". Only tables and procedures are gathered, so inspect counts a trigger,
        // generator or exception as something the set-up does not make.
        const auto m = made.match(stmt);
        if (m.hasMatch())
            objects << m.captured(1).toUpper() + QLatin1Char(' ') + m.captured(2).toUpper();
    }
    return objects;
}

static TBooksFound inspect(QSqlDatabase &db)
{
    // Starts as NotWhole, so an early return on an error needs to set only the words.
    TBooksFound found;
    // what the books hold that a user made, as the engine lists it
    QStringList objects;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // RDB$RELATIONS lists views as well, so a view appears here as a TABLE. The names are
        // trimmed because the system tables pad them with blanks.
        if (!q.exec(QStringLiteral(
                "select 'TABLE', trim(RDB$RELATION_NAME) from RDB$RELATIONS\n"
                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
                "union all select 'PROCEDURE', trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES\n"
                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
                "union all select 'TRIGGER', trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS\n"
                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
                "union all select 'GENERATOR', trim(RDB$GENERATOR_NAME) from RDB$GENERATORS\n"
                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
                "union all select 'EXCEPTION', trim(RDB$EXCEPTION_NAME) from RDB$EXCEPTIONS\n"
                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"))) {
            found.what =
                QStringLiteral("what it holds cannot be read: ") + DbErrorText(q.lastError());
            return found;
        }
        while (q.next())
            objects << q.value(0).toString().trimmed() + QLatin1Char(' ') +
                           q.value(1).toString().trimmed();
    }
    // the revision row, written last by the set-up
    const QString revisionTable = QStringLiteral("TABLE GLOBALCONTROL");
    // The table is looked for first, since a select on a missing one would be reported as an
    // unreadable revision. A table without a row falls through to the checks below.
    if (objects.contains(revisionTable)) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select DATABASEREVISION from GLOBALCONTROL"))) {
            found.what =
                QStringLiteral("its revision cannot be read: ") + DbErrorText(q.lastError());
            return found;
        }
        if (q.next()) {
            found.state = TBooksState::Whole;
            return found;
        }
    }
    const QSet<QString> baseline = baselineObjects();
    QStringList others, withRows;
    int tables = 0;
    for (const QString &object : std::as_const(objects)) {
        if (!baseline.contains(object)) {
            others << object;
            continue;
        }
        // A procedure of the baseline needs no further look; only tables can hold rows.
        if (!object.startsWith(QLatin1String("TABLE ")))
            continue;
        ++tables;
        // a name of the baseline script's, as the engine lists it
        const QString table = object.mid(6);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // One constant row at most is enough to know whether the table holds something. A table
        // that cannot be read joins the others, which keeps the books NotWhole.
        if (!q.exec(QStringLiteral("select first 1 1 from ") + table)) {
            others << object + QStringLiteral(" (") + DbErrorText(q.lastError()) + QLatin1Char(')');
        } else if (q.next()) {
            withRows << table;
        }
    }
    int baselineTables = 0;
    for (const QString &object : baseline)
        baselineTables += object.startsWith(QLatin1String("TABLE ")) ? 1 : 0;
    const QString noRevision = objects.contains(revisionTable)
                                   ? QStringLiteral("no row in GLOBALCONTROL")
                                   : QStringLiteral("no table GLOBALCONTROL");
    // The set-up commits its rows together with the revision, so a stopped one leaves definitions
    // and no rows. A database stopped before its first definition passes too, with 0 tables
    // counted.
    if (others.isEmpty() && withRows.isEmpty()) {
        found.state = TBooksState::MadeInPart;
        found.what = QStringLiteral("it holds %1 of the %2 tables of the set-up, no rows and %3")
                         .arg(tables)
                         .arg(baselineTables)
                         .arg(noRevision);
        return found;
    }
    // The engine lists objects in no fixed order; sorting gives the same words for the same books.
    others.sort();
    withRows.sort();
    found.what = QStringLiteral("it holds ") + noRevision;
    if (!withRows.isEmpty())
        found.what += QStringLiteral(", rows in ") + withRows.join(QStringLiteral(", "));
    if (!others.isEmpty())
        found.what += QStringLiteral(", and what the set-up does not make: ") +
                      others.join(QStringLiteral(", "));
    return found;
}

TBooksFound InspectBooks(const QString &path, const QString &user, const QString &password)
{
    const QString name = QStringLiteral("tlvinspect-") + QUuid::createUuid().toString(QUuid::Id128);
    TBooksFound found;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        ConfigureConnection(db, path, user, password);
        if (!db.open()) {
            found.what = QStringLiteral("they cannot be opened: ") + DbErrorText(db.lastError());
        } else {
            try {
                // Lives in the try block, so its rollback has run by the time the connection is
                // closed.
                TDbTransaction trans(db); // read only: rolled back as it goes
                found = inspect(db);
            } catch (const TDbError &e) {
                found.what = QStringLiteral("they cannot be read: ") + e.EngineText();
            }
            TDbTransaction::Forget(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

TResult DropDatabase(const QString &path, const QString &user, const QString &password)
{
    const QByteArray dpb = attachParameters(path, user, password, ServerConnectTimeout);
    const QByteArray file = path.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, file.constData(), &db, short(dpb.size()), dpb.constData()))
        return TResult::failed(statusText(status));
    // A successful drop ends the attachment too. After a failed one it is still open and is
    // detached here, with a status array of its own, once the reason has been taken.
    if (isc_drop_database(status, &db)) {
        const QString reason = statusText(status);
        ISC_STATUS_ARRAY detached;
        isc_detach_database(detached, &db);
        return TResult::failed(reason);
    }
    return TResult::done();
}

QString DefaultDatabasePassword()
{
    // Read at each call and preferred to the built-in value; a variable that is set but empty
    // counts as not set.
    const QString env = qEnvironmentVariable("TALLIVO_DB_PASSWORD");
    return env.isEmpty() ? QStringLiteral(TALLIVO_DEFAULT_DB_PASSWORD) : env;
}

} // namespace TDatabaseSetup
