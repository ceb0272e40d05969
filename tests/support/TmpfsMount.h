#pragma once
#include <QString>

// A small tmpfs mounted on a folder for one test (a full disk or a read-only file
// system of the test's own), unmounted when the object goes. Mounting needs
// root: when it is refused, mounted() is false and reason() says why.
class TTmpfsMount
{
public:
    TTmpfsMount(const QString &folder, int kilobytes);
    ~TTmpfsMount();
    TTmpfsMount(const TTmpfsMount &) = delete;
    TTmpfsMount &operator=(const TTmpfsMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    // Remounts the file system read-only; false (with reason()) when refused.
    bool makeReadOnly();
    // Fills the free space with a file of its own, but for that many kilobytes
    // (whole pages: what a file bigger than they are finds, and fills, in the
    // middle of its write); false when it could not.
    bool fill(int leaveKilobytes = 0);

private:
    QString m_folder;
    QByteArray m_options;
    bool m_mounted = false;
    QString m_reason;
};
