#pragma once
#include "Result.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TLookups;

// "Import Tab Delimited Names File": the window over the names importer. It
// offers a backup first, shows the log as the import runs, and cannot be
// closed while an import runs.
class TImportDelimitedForm : public QDialog
{
    Q_OBJECT
public:
    // backup: the program's backup, offered before each import.
    TImportDelimitedForm(TLookups &lookups, std::function<TResult()> backup,
                         QWidget *owner = nullptr);

    int ImportKind = 0; // 0: names file
    bool CancelRequested = false;

    void btnBrowseClick();
    void btnActionClick();
    void btnCancelClick();
    TResult ImportFile(const QString &fileName);
    // Adds a line to the log. Lines, the status text and the progress reach the
    // window together, a few times a second, and whenever the import waits for
    // the user: one list update per batch, not per line.
    void AddLogLine(const QString &text);
    // Shows what is waiting to be shown.
    void FlushView();
    bool Running() const { return m_running; }

    QLineEdit *FilenameEdit = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPushButton *btnAction = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnClose = nullptr;
    QProgressBar *Progress = nullptr;
    QLabel *Message = nullptr;
    QListWidget *LogBox = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // Shows what waits and lets the window's events run, at most every few
    // hundredths of a second (always when forced).
    void pump(bool force);

    TLookups &m_lookups;
    std::function<TResult()> m_backup;
    bool m_running = false;
    QStringList m_pendingLog;
    QString m_pendingMessage;
    bool m_messagePending = false;
    int m_pendingProgress = -1;
    QElapsedTimer m_sincePump;
};
