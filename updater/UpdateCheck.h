#pragma once
#include "Result.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class TWebUpdater;

// The main program's update check: the update engine's check against the
// settings of the running program, its status lines going to the program's log.
class TUpdateCheck
{
public:
    using TLog = std::function<void(const QString &line)>;
    explicit TUpdateCheck(TLog log);
    ~TUpdateCheck();
    TUpdateCheck(const TUpdateCheck &) = delete;
    TUpdateCheck &operator=(const TUpdateCheck &) = delete;

    // 1 newer components wait on the server, 0 none, -1 the check failed (its
    // status lines are in the log).
    int UpdatesAvailable();
    // The same check run from the event loop, so that the windows stay live: done
    // gets the result, unless CancelCheck ends the check first. One check at a
    // time: while one runs, a second start is ignored.
    void StartCheck(std::function<void(int result)> done);
    void CancelCheck();
    bool CheckRunning() const;

    // Offers a backup (the backup command given), records the time of the check in
    // lastCheckDate and starts the updater; true when it started (the caller then
    // closes the program).
    static bool RunUpdater(const std::function<TResult()> &backup, QDateTime &lastCheckDate);
    // The updater program: "TallivoUpdate" beside the running program unless set.
    static QString UpdaterPath;

private:
    TLog m_log;
    std::unique_ptr<TWebUpdater> m_running;
};

// Starts a program detached from this one (no shell); true when it started. A
// failure shows "Could not run " + path + the system's reason, titled "Error".
bool RunProgram(const QString &path);
