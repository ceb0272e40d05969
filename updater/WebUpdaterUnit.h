#pragma once
#include "HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A component's version: shown, never compared.
struct TModVersion
{
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    friend bool operator==(const TModVersion &, const TModVersion &) = default;
};

// "9.0.0.40" into its four numbers. A part that is not a whole number is 0;
// with no further "." the part is 0 and the text is kept for the next one, so
// "7" gives 0.0.0.7 and "1.2" gives 1.0.0.2.
TModVersion ParseVersion(const QString &text);

// The last-write time of the file at path, or now when there is none.
QDateTime FileDateOrNow(const QString &path);

// One component the update description offers.
class TWebMod
{
public:
    TWebMod(const QString &name, const TModVersion &version, const QDateTime &date,
            const QString &url, const QString &dir, bool run)
        : Name(name), Version(version), Date(date), URL(url), Dir(dir), Run(run)
    {}
    QString Name;
    TModVersion Version;
    QDateTime Date;
    QString URL; // base address, ending in "/" unless empty
    QString Dir; // target folder, with a trailing "/"
    bool Run = false;

    // Where the download waits (a private file), and its signature; empty until
    // downloaded. Skipped: the download failed and the user chose to go on.
    QString Download;
    QByteArray Signature;
    bool Skipped = false;
};

// The update engine: reads the update settings, fetches the signed update
// description, lists the newer components, downloads them, checks their
// signatures, puts them in place (keeping ".bak" copies) and starts the one
// marked to run. Everything blocks on the calling thread.
class TWebUpdater
{
public:
    using TStatusEvent = std::function<void(const QString &msg)>;
    using TBeginEvent = std::function<void(qint64 max)>;
    using TEndEvent = std::function<void()>;
    using TProgressEvent = std::function<void(qint64 count)>;

    // The public key (32 bytes) a program was built with; empty when it was given
    // none. The programs set it at start; an engine takes it as its PublicKey.
    static QByteArray DefaultPublicKey;

    TWebUpdater();
    ~TWebUpdater();
    TWebUpdater(const TWebUpdater &) = delete;
    TWebUpdater &operator=(const TWebUpdater &) = delete;

    THttpClient IdHTTP;
    QString ProxyServer = QStringLiteral("def");
    QString ProxyPort = QStringLiteral("def");
    QString UpdateURL;
    QString TempFolder; // private, with a trailing "/"
    TStatusEvent OnStatus;
    TBeginEvent OnDownloadBegin;
    TEndEvent OnDownloadEnd;
    TProgressEvent OnDownloadProgress;
    QStringList FileList; // "key=value" lines of the FILES section
    QDateTime LastUpdate;
    qint64 WorkMax = 0;
    QString CurrentName;
    std::vector<std::unique_ptr<TWebMod>> Mods;
    // The folder "<INSTALLDIR>" names (the program's own, with a trailing "/").
    QString InstallDir;
    QByteArray PublicKey;

    static QString GetDataFolder();
    static QString GetIniFileName();

    void LoadSettings(const QString &exePath);
    // 1 newer components listed, 0 none, -1 the address is not usable, the
    // download failed or the description is not signed by the publisher.
    int CheckForUpdates();
    bool BuildUpdateList();
    bool DownloadUpdates();
    bool ApplyUpdates();
    bool RunUpdatedFiles();
    bool RunElevated(const QString &path);
    QString ExpandFolderMacros(const QString &folder) const;
    static QString VersionToString(const TModVersion &version);
    void DoStatus(const QString &msg);

    // Ends a running transfer (the window's Cancel); the running call returns false.
    void Abort();
    bool Aborted() const { return m_aborted; }

    // The date and time as the status lines and the list show them: the date,
    // then " HH:mm:ss" unless it is midnight.
    static QString DateTimeText(const QDateTime &dt);
    // The user's temporary folder ("<TEMPDIR>"), with a trailing "/".
    static QString UserTempDir();
    // Why a component may not be listed; empty when it may.
    QString RefusalReason(const QString &name, const QString &rawDir, const QString &dir) const;

private:
    void ApplyProxy();
    QString LocalDescriptionPath() const;
    void DeleteDownloads();

    bool m_aborted = false;
    bool m_quiet = false;
};
