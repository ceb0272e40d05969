#pragma once
#include <QString>

// The mark that the main program is running: the lock file "TLVKV.lock" in the
// data folder, held with an exclusive flock() for as long as this object lives
// (the kernel drops it when the process ends, even on a crash). The updater
// probes it with IsHeld() and refuses to work while it is held.
class TRunningLock
{
public:
    TRunningLock() = default;
    ~TRunningLock();
    TRunningLock(const TRunningLock &) = delete;
    TRunningLock &operator=(const TRunningLock &) = delete;

    // "TLVKV.lock" in the given folder (with trailing "/").
    static QString LockFileName(const QString &dataFolder);

    // Opens (creating it, mode 0600) and locks the file. Never waits: when another
    // process holds it already the program still runs, and false is returned.
    bool Acquire(const QString &fileName);
    void Release();
    bool Held() const { return m_fd >= 0 && m_locked; }

    // Whether some process holds the lock on that file (a non-blocking probe).
    static bool IsHeld(const QString &fileName);

private:
    int m_fd = -1;
    bool m_locked = false;
};
