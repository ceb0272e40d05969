#include "WebUpdaterUnit.h"

#include "AppPaths.h"
#include "CheckedFile.h"
#include "DateUtil.h"
#include "IniFile.h"
#include "LogFile.h"
#include "ProxySupport.h"
#include "UpdateSignature.h"
#include "UserInteraction.h"
#include "Version.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

QByteArray TWebUpdater::DefaultPublicKey;

namespace {

const QString kSection = QStringLiteral("UPDATER");
const QString kMacros[] = {QStringLiteral("<WINSYSDIR>"), QStringLiteral("<WINDIR>"),
                           QStringLiteral("<TEMPDIR>"), QStringLiteral("<INSTALLDIR>")};

QString withSlash(QString dir)
{
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// A value's fields: only the comma separates; a field may be enclosed in
// double quotes (a doubled quote inside stands for one).
QStringList splitFields(const QString &value)
{
    QStringList fields;
    QString field;
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (true) {
        field.clear();
        if (i < n && value[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (value[i] == QLatin1Char('"')) {
                    if (i + 1 < n && value[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += value[i++];
            }
        }
        while (i < n && value[i] != QLatin1Char(','))
            field += value[i++];
        fields << field;
        if (i >= n)
            break;
        ++i; // the comma
    }
    return fields;
}

QTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *format : {"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

bool insideFolder(const QString &dir, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString d = QDir::cleanPath(dir) + QLatin1Char('/');
    const QString f = QDir::cleanPath(folder) + QLatin1Char('/');
    return d.startsWith(f);
}

// The reason shown when a program cannot be started, by errno.
struct TRunError
{
    int code;
    const char *reason;
};
const TRunError kRunErrors[] = {
    {ENOENT, "file not found"},
    {ENOTDIR, "path not found"},
    {EACCES, "Access to the specified file is denied."},
    {EPERM, "Access to the specified file is denied."},
    {ENOMEM, "out of resources"},
    {EAGAIN, "out of resources"},
    {ENOEXEC, "bad format"},
    {ELIBBAD, "A DLL was not found."},
};

QString runErrorReason(int code)
{
    for (const auto &e : kRunErrors)
        if (e.code == code)
            return QString::fromLatin1(e.reason);
    return QStringLiteral("general error");
}

} // namespace

TModVersion ParseVersion(const QString &text)
{
    QString rest = text;
    auto part = [&rest]() {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return 0;
        const int value = rest.left(dot).toInt();
        rest = rest.mid(dot + 1);
        return value;
    };
    TModVersion v;
    v.Major = part();
    v.Minor = part();
    v.Release = part();
    v.Build = rest.toInt();
    return v;
}

QDateTime FileDateOrNow(const QString &path)
{
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists())
        return info.lastModified();
    return QDateTime::currentDateTime();
}

TWebUpdater::TWebUpdater() : InstallDir(ProgramFolder()), PublicKey(DefaultPublicKey)
{
    QString server;
    int port = 0;
    if (ReadSystemProxy(QStringLiteral("HTTP"), 80, server, port) && !server.isEmpty()) {
        ProxyServer = server;
        ProxyPort = QString::number(port);
    }
    TempFolder = TlvPaths::ForceTempFolder();
    // the signatures' small reads are not shown
    IdHTTP.OnWorkBegin = [this](qint64 max) {
        if (m_quiet)
            return;
        WorkMax = max;
        if (OnDownloadBegin)
            OnDownloadBegin(max);
    };
    IdHTTP.OnWork = [this](qint64 count) {
        if (!m_quiet && OnDownloadProgress)
            OnDownloadProgress(count);
    };
    IdHTTP.OnWorkEnd = [this] {
        if (!m_quiet && OnDownloadEnd)
            OnDownloadEnd();
    };
}

TWebUpdater::~TWebUpdater()
{
    DeleteDownloads();
}

QString TWebUpdater::GetDataFolder()
{
    return TlvPaths::DataFolder();
}

QString TWebUpdater::GetIniFileName()
{
    return TlvPaths::IniFileName();
}

QString TWebUpdater::UserTempDir()
{
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty())
        return withSlash(temp);
    return TlvPaths::ForceTempFolder();
}

QString TWebUpdater::DateTimeText(const QDateTime &dt)
{
    return TlvDate::formatDateAndTime(dt);
}

QString TWebUpdater::VersionToString(const TModVersion &v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}

void TWebUpdater::DoStatus(const QString &msg)
{
    if (OnStatus)
        OnStatus(msg);
}

void TWebUpdater::Abort()
{
    m_aborted = true;
    IdHTTP.abort();
}

void TWebUpdater::LoadSettings(const QString &exePath)
{
    TIniFile ini(GetIniFileName());
    UpdateURL = ini.ReadString(kSection, QStringLiteral("UpdateURL"), QString());
    if (!ini.ValueExists(kSection, QStringLiteral("LastSFUpdate"))) {
        LastUpdate = FileDateOrNow(exePath);
    } else {
        LastUpdate = TlvDate::parseDateTime(
            ini.ReadString(kSection, QStringLiteral("LastSFUpdate"), QString()));
        if (!LastUpdate.isValid())
            LastUpdate = QDateTime::currentDateTime();
    }
}

void TWebUpdater::ApplyProxy()
{
    if (ProxyServer == QStringLiteral("def"))
        return;
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, ProxyServer, 80);
    if (ProxyPort != QStringLiteral("def")) {
        bool ok = false;
        const int port = ProxyPort.toInt(&ok);
        proxy.setPort(quint16(ok ? port : 80));
    }
    IdHTTP.options.proxy = proxy;
}

QString TWebUpdater::LocalDescriptionPath() const
{
    return TempFolder + QStringLiteral("tlvupdate.ini");
}

QString TWebUpdater::ExpandFolderMacros(const QString &folder) const
{
    const QString values[] = {QString(), QString(), UserTempDir(), withSlash(InstallDir)};
    QString text = folder;
    bool replaced = true;
    while (replaced) {
        replaced = false;
        for (int i = 0; i < 4; ++i) {
            const qsizetype at = text.toUpper().indexOf(kMacros[i]);
            if (at < 0)
                continue;
            // no system folders here: a target that names one is refused
            text.replace(at, kMacros[i].size(), values[i]);
            replaced = true;
        }
    }
    return text;
}

QString TWebUpdater::RefusalReason(const QString &name, const QString &rawDir,
                                   const QString &dir) const
{
    if (name.isEmpty())
        return QStringLiteral("the file name is empty");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")))
        return QStringLiteral("the file name is not a plain name");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("the file name holds a control character");
    const QString upper = rawDir.toUpper();
    if (upper.contains(kMacros[0]) || upper.contains(kMacros[1]))
        return QStringLiteral("the target folder is a system folder");
    if (!insideFolder(dir, InstallDir) && !insideFolder(dir, UserTempDir()))
        return QStringLiteral("the target folder lies outside the installation");
    return QString();
}

int TWebUpdater::CheckForUpdates()
{
    int result = -2;
    QEventLoop loop;
    StartCheck([&](int r) {
        result = r;
        loop.quit();
    });
    if (result == -2)
        loop.exec(IdHTTP.options.allowUserInput ? QEventLoop::AllEvents
                                                : QEventLoop::ExcludeUserInputEvents);
    if (result == -2) { // the application is quitting and ended every loop
        CancelCheck();
        result = -1;
    }
    return result;
}

void TWebUpdater::Limit(qint64 bytes, int deadlineMs)
{
    IdHTTP.options.maxReplyBytes = bytes;
    IdHTTP.options.deadlineMs = deadlineMs;
}

void TWebUpdater::EndCheck(int result)
{
    const TCheckDone done = std::move(m_checkDone);
    m_checkDone = nullptr;
    m_quiet = false;
    if (done)
        done(result);
}

void TWebUpdater::CancelCheck()
{
    m_checkDone = nullptr;
    IdHTTP.abort();
}

void TWebUpdater::StartCheck(TCheckDone done)
{
    m_checkDone = std::move(done);
    if (!UpdateURL.toLower().startsWith(QStringLiteral("http://")) &&
        !UpdateURL.toLower().startsWith(QStringLiteral("https://"))) {
        DoStatus(QStringLiteral("Update URL is not set correctly in TQ INI. \"") + UpdateURL +
                 QLatin1Char('"'));
        return EndCheck(-1);
    }
    if (PublicKey.isEmpty()) {
        DoStatus(QStringLiteral("Failed : This build has no update key"));
        return EndCheck(-1);
    }
    ApplyProxy();
    QFile::remove(LocalDescriptionPath());
    DoStatus(QStringLiteral("Checking for updates on web site... ") + UpdateURL);
    CurrentName = LocalDescriptionPath();

    m_description.close();
    m_description.setData(QByteArray());
    m_description.open(QIODevice::WriteOnly);
    Limit(DescriptionLimit, DescriptionDeadlineMs);
    THttpRequest request;
    request.url = QUrl(UpdateURL);
    IdHTTP.Start(request, &m_description,
                 [this](const THttpReply &reply) { DescriptionArrived(reply); });
}

void TWebUpdater::DescriptionArrived(const THttpReply &reply)
{
    if (!m_checkDone)
        return;
    if (!reply.ok) {
        if (m_aborted)
            return EndCheck(-1);
        if (reply.statusCode == 404)
            ShowMessage(QStringLiteral("Could not download updates ini file from web. (404). ") +
                        UpdateURL);
        else
            MessageDlg(QStringLiteral("Failed to download updates ini file. Please check "
                                      "internet connection. \nRC(%1) %2\n%3")
                           .arg(reply.statusCode)
                           .arg(reply.statusText, UpdateURL),
                       TMsgKind::Error, TMsgButton::Ok, QStringLiteral("HTTP Error"));
        return EndCheck(-1);
    }
    m_descriptionSignature.close();
    m_descriptionSignature.setData(QByteArray());
    m_descriptionSignature.open(QIODevice::WriteOnly);
    m_quiet = true;
    THttpRequest request;
    request.url = QUrl(UpdateURL + QStringLiteral(".sig"));
    IdHTTP.Start(request, &m_descriptionSignature,
                 [this](const THttpReply &r) { SignatureArrived(r); });
}

void TWebUpdater::SignatureArrived(const THttpReply &reply)
{
    m_quiet = false;
    if (!m_checkDone)
        return;
    if (m_aborted)
        return EndCheck(-1);
    const QByteArray description = m_description.data();
    if (!reply.ok || !TlvSignature::Verify(PublicKey, description, m_descriptionSignature.data())) {
        DoStatus(QStringLiteral("Failed : Bad signature for update description"));
        return EndCheck(-1);
    }
    QFile copy(LocalDescriptionPath());
    if (copy.open(QIODevice::WriteOnly))
        copy.write(description);

    FileList.clear();
    const QString text = QString::fromUtf8(description);
    bool inFiles = false;
    for (const QString &raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inFiles = line.mid(1, line.size() - 2)
                          .trimmed()
                          .compare(QStringLiteral("FILES"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inFiles && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char(';')))
            FileList << line;
    }
    if (BuildUpdateList()) {
        DoStatus(QStringLiteral("Update available..."));
        return EndCheck(1);
    }
    DoStatus(QStringLiteral("No update available..."));
    EndCheck(0);
}

TModVersion TWebUpdater::InstalledVersion(const QString &name, const QString &dir) const
{
    const QString recorded = TIniFile(GetIniFileName())
                                 .ReadString(kSection, QStringLiteral("Version_") + name, QString())
                                 .trimmed();
    if (!recorded.isEmpty())
        return ParseVersion(recorded);
    if ((name == QStringLiteral("Tallivo") || name == QStringLiteral("TallivoUpdate")) &&
        QDir::cleanPath(dir) == QDir::cleanPath(InstallDir)) {
        const TVersionParts own = ProgramVersion();
        if (own.valid)
            return TModVersion{own.major, own.minor, own.release, own.build};
    }
    return TModVersion{};
}

bool TWebUpdater::BuildUpdateList()
{
    bool added = false;
    for (const QString &line : std::as_const(FileList)) {
        const QString key = line.left(line.indexOf(QLatin1Char('='))).trimmed();
        QString value;
        for (const QString &other : std::as_const(FileList))
            if (other.left(other.indexOf(QLatin1Char('=')))
                    .trimmed()
                    .compare(key, Qt::CaseInsensitive) == 0) {
                value = other.mid(other.indexOf(QLatin1Char('=')) + 1).trimmed();
                break;
            }
        const QStringList f = splitFields(value);
        if (f.size() != 7)
            continue;
        const QString name = f[0];
        const TModVersion version = ParseVersion(f[1]);
        const QDate date = TlvDate::parseDate(f[2].trimmed());
        const QTime time = parseTime(f[3]);
        if (!date.isValid() || !time.isValid())
            continue;
        const QDateTime stamp(date, time);
        QString url = f[4];
        if (!url.isEmpty() && !url.endsWith(QLatin1Char('/')))
            url += QLatin1Char('/');
        const QString dir = withSlash(ExpandFolderMacros(QString(f[5]).replace('\\', '/')));
        bool ok = false;
        const bool run = f[6].trimmed().toInt(&ok) == 1 && ok;
        const QString refusal = RefusalReason(name, f[5], dir);
        if (!refusal.isEmpty()) {
            DoStatus(QStringLiteral("Refused ") + name + QStringLiteral(": ") + refusal);
            continue;
        }
        DoStatus(QStringLiteral("Checking mod date of ") + DateTimeText(stamp) +
                 QStringLiteral(" against update date ") + DateTimeText(LastUpdate));
        if (stamp <= LastUpdate)
            continue;
        // an older file, however validly signed, never replaces a newer one
        const TModVersion installed = InstalledVersion(name, dir);
        if (version <= installed) {
            DoStatus(QStringLiteral("Skipped ") + name + QStringLiteral(": version ") +
                     VersionToString(version) +
                     QStringLiteral(" is not newer than the installed version ") +
                     VersionToString(installed));
            continue;
        }
        Mods.push_back(std::make_unique<TWebMod>(name, version, stamp, url, dir, run));
        added = true;
    }
    return added;
}

void TWebUpdater::DeleteDownloads()
{
    for (const auto &mod : Mods) {
        if (!mod->Download.isEmpty())
            QFile::remove(mod->Download);
        mod->Download.clear();
    }
}

bool TWebUpdater::DownloadUpdates()
{
    ApplyProxy();
    for (const auto &mod : Mods) {
        if (!mod->Download.isEmpty())
            QFile::remove(mod->Download);
        mod->Download.clear();
        mod->Signature.clear();
        mod->Skipped = false;
        const QString leftover = TempFolder + mod->Name;
        if (QFileInfo::exists(leftover) && !QFile::remove(leftover)) {
            MessageDlg(QStringLiteral("Failed : Error deleting download file ") + leftover,
                       TMsgKind::Error, TMsgButton::Ok, QStringLiteral("Filesave Error"));
            return false;
        }
        CurrentName = mod->Name;
        // a disk that fills in the middle of a write says so
        TCheckedFile<QTemporaryFile> file(TempFolder + mod->Name + QStringLiteral(".XXXXXX"));
        file.setAutoRemove(true);
        if (!file.open())
            throw std::runtime_error((QStringLiteral("Cannot create file \"") +
                                      file.fileTemplate() + QStringLiteral("\". ") +
                                      file.errorString())
                                         .toStdString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString address = mod->URL + mod->Name;
        Limit(ComponentLimit, ComponentDeadlineMs);
        THttpReply reply = IdHTTP.Get(QUrl(address), &file);
        if (reply.ok && !file.writeFailure().flushed(file)) {
            reply.ok = false;
            reply.statusText = file.writeFailure().reason;
        }
        file.close();
        if (m_aborted)
            return false;
        if (!reply.ok) {
            const QString text = QStringLiteral("Failed : %1\n %2 %3\n Try to restore and run "
                                                "orginal file?")
                                     .arg(reply.statusCode)
                                     .arg(reply.statusText, address);
            if (MessageDlg(text, TMsgKind::Error, TMsgButton::Yes | TMsgButton::No,
                           QStringLiteral("HTTP Download Error")) != TMsgResult::Yes)
                return false;
            mod->Skipped = true;
            continue;
        }
        QBuffer signature;
        signature.open(QIODevice::WriteOnly);
        m_quiet = true;
        Limit(DescriptionLimit, DescriptionDeadlineMs);
        if (IdHTTP.Get(QUrl(address + QStringLiteral(".sig")), &signature).ok)
            mod->Signature = signature.data();
        m_quiet = false;
        if (m_aborted)
            return false;
        file.setAutoRemove(false);
        mod->Download = file.fileName();
    }
    return true;
}

TResult TWebUpdater::ApplyUpdates()
{
    auto fail = [](const QString &text) {
        MessageDlg(QStringLiteral("Failed : ") + text, TMsgKind::Error, TMsgButton::Ok,
                   QStringLiteral("Filesave Error"));
        return TResult::failed(text);
    };
    // Every component is checked before anything is moved.
    for (const auto &mod : Mods) {
        if (mod->Skipped)
            continue;
        if (mod->Download.isEmpty())
            return fail(QStringLiteral("Nothing downloaded for ") + mod->Name);
        if (mod->Signature.isEmpty())
            return fail(QStringLiteral("No signature for ") + mod->Name);
        QFile f(mod->Download);
        if (!f.open(QIODevice::ReadOnly) ||
            !TlvSignature::Verify(PublicKey,
                                  TlvSignature::ComponentMessage(
                                      mod->Name, VersionToString(mod->Version), f.readAll()),
                                  mod->Signature))
            return fail(QStringLiteral("Bad signature for ") + mod->Name);
    }
    bool skipped = false;
    for (const auto &mod : Mods) {
        if (mod->Skipped) {
            skipped = true;
            continue;
        }
        const QString target = mod->Dir + mod->Name;
        const QString source = mod->Download;
        const QString bak = target + QStringLiteral(".bak");
        // The new file takes the mode of the one it replaces.
        struct stat old
        {
        };
        const bool hadTarget = ::stat(QFile::encodeName(target).constData(), &old) == 0;
        const mode_t mode = hadTarget ? (old.st_mode & 07777) : (mod->Run ? 0755 : 0644);

        // Staged beside the target, so that the last step is a rename in one folder.
        QTemporaryFile staged(mod->Dir + QStringLiteral(".") + mod->Name +
                              QStringLiteral(".XXXXXX"));
        QFile in(source);
        bool stagedOk = QDir().mkpath(mod->Dir) && staged.open() && in.open(QIODevice::ReadOnly);
        while (stagedOk && !in.atEnd()) {
            const QByteArray chunk = in.read(1 << 16);
            stagedOk = staged.write(chunk) == chunk.size();
        }
        stagedOk = stagedOk && staged.flush() && ::fsync(staged.handle()) == 0 &&
                   ::fchmod(staged.handle(), mode) == 0;
        in.close();
        if (!stagedOk)
            return fail(QStringLiteral("Error replacing ") + target + QStringLiteral(" with ") +
                        source);
        staged.close();
        if (hadTarget) {
            if (QFileInfo::exists(bak) && !QFile::remove(bak))
                return fail(QStringLiteral("Error deleting ") + bak);
            if (::rename(QFile::encodeName(target).constData(),
                         QFile::encodeName(bak).constData()) != 0)
                return fail(QStringLiteral("Error renaming ") + target + QStringLiteral(" to ") +
                            bak);
        }
        if (::rename(QFile::encodeName(staged.fileName()).constData(),
                     QFile::encodeName(target).constData()) != 0) {
            if (hadTarget) // the old file goes back in its place
                ::rename(QFile::encodeName(bak).constData(), QFile::encodeName(target).constData());
            return fail(QStringLiteral("Error replacing ") + target + QStringLiteral(" with ") +
                        source);
        }
        staged.setAutoRemove(false);
        QFile::remove(source);
        mod->Download.clear();
        TIniFile(GetIniFileName())
            .WriteString(kSection, QStringLiteral("Version_") + mod->Name,
                         VersionToString(mod->Version));
    }
    if (skipped) // the update date waits until every component is in place
        return TResult::refused(QStringLiteral("A component was skipped"));
    const QDateTime now = QDateTime::currentDateTime();
    DoStatus(QStringLiteral("Saving Update Date: ") + TlvDate::formatDateTime(now));
    TIniFile(GetIniFileName())
        .WriteString(kSection, QStringLiteral("LastSFUpdate"), TlvDate::formatDateTime(now));
    return TResult::done();
}

bool TWebUpdater::RunUpdatedFiles()
{
    for (const auto &mod : Mods)
        if (mod->Run) {
            RunElevated(mod->Dir + mod->Name);
            break;
        }
    return true;
}

bool TWebUpdater::RunElevated(const QString &path)
{
    return StartProgram(path, runErrorReason);
}

bool StartProgram(const QString &path, QString (*reason)(int errorCode))
{
    int code = 0;
    if (::access(QFile::encodeName(path).constData(), X_OK) != 0)
        code = errno;
    else if (!QProcess::startDetached(path, {}))
        code = errno ? errno : ENOEXEC;
    if (code == 0)
        return true;
    MessageDlg(QStringLiteral("Could not run ") + path + QStringLiteral(" : \n\n") + reason(code),
               TMsgKind::Error, TMsgButton::Ok, QStringLiteral("Error"));
    return false;
}
