#pragma once
#include "HttpClient.h"
#include "Result.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A component's version: shown, and compared part by part (Major first) with
// the installed one's.
struct TModVersion
{
    int Major = 0;
    int Minor = 0;
    int Release = 0;
    int Build = 0;
    friend bool operator==(const TModVersion &, const TModVersion &) = default;
    friend auto operator<=>(const TModVersion &, const TModVersion &) = default;
};

// "9.0.0.40" into its four numbers. A part that is not a whole number is 0;
// with no further "." the part is 0 and the text is kept for the next one, so
// "7" gives 0.0.0.7 and "1.2" gives 1.0.0.2.
TModVersion ParseVersion(const QString &text);

// The last-write time of the file at path, or now when there is none.
QDateTime FileDateOrNow(const QString &path);

// Starts a program detached from this one, without a shell or arguments; true when
// it started. A failure shows "Could not run " + path + " : " + two line breaks + the
// reason made of the system's error code, in a box titled "Error". The main
// program's start of the updater and the updater's start of a component both come
// here; each gives its own words for the error.
bool StartProgram(const QString &path, QString (*reason)(int errorCode));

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

    using TCheckDone = std::function<void(int result)>;

    // The public key (32 bytes) a program was built with; empty when it was given
    // none. The programs set it at start; an engine takes it as its PublicKey.
    static QByteArray DefaultPublicKey;

    // The largest answers taken: the description and its signature, a component
    // (well above the largest the installation holds), a component's signature.
    static constexpr qint64 kDescriptionLimit = 4 * 1024 * 1024;
    static constexpr qint64 kComponentLimit = 256 * 1024 * 1024;
    // How long one download may take in all: the description (and each
    // signature), a component.
    static constexpr int kDescriptionDeadlineMs = 60 * 1000;
    static constexpr int kComponentDeadlineMs = 30 * 60 * 1000;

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
    qint64 DescriptionLimit = kDescriptionLimit;
    qint64 ComponentLimit = kComponentLimit;
    int DescriptionDeadlineMs = kDescriptionDeadlineMs;
    int ComponentDeadlineMs = kComponentDeadlineMs;

    static QString GetDataFolder();
    static QString GetIniFileName();

    void LoadSettings(const QString &exePath);
    // 1 newer components listed, 0 none, -1 the address is not usable, the
    // download failed or the description is not signed by the publisher.
    int CheckForUpdates();
    // The same check, run from the caller's event loop: done gets the result
    // (at once when the address or the key is not usable). CancelCheck ends it
    // without a word: done is not called.
    void StartCheck(TCheckDone done);
    void CancelCheck();
    bool CheckRunning() const { return m_checkDone != nullptr; }
    bool BuildUpdateList();
    bool DownloadUpdates();
    // Replaces the downloaded components, each checked first. Failed (shown) when one
    // cannot be checked or moved; Refused when a component was skipped (the update
    // date is then not saved).
    TResult ApplyUpdates();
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
    // The version of the component installed as dir + name: the one the last
    // update recorded; for the programs of this build (Tallivo, TallivoUpdate in
    // the installation folder) their build version; else 0.0.0.0.
    TModVersion InstalledVersion(const QString &name, const QString &dir) const;

private:
    void ApplyProxy();
    QString LocalDescriptionPath() const;
    void DeleteDownloads();
    void EndCheck(int result);
    void DescriptionArrived(const THttpReply &reply);
    void SignatureArrived(const THttpReply &reply);
    void Limit(qint64 bytes, int deadlineMs);

    TCheckDone m_checkDone;
    QBuffer m_description;
    QBuffer m_descriptionSignature;

    bool m_aborted = false;
    bool m_quiet = false;
};
