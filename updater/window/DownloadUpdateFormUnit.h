#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QFrame;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QWidget;
class TLogFile;
class TWebUpdater;

// The updater's window: a welcome page, then the list of newer components and
// the progress of their download. Next steps through the engine's calls.
class TDownloadUpdateForm : public QDialog
{
    Q_OBJECT
public:
    // targetExe: the program whose file time stands for a missing last update;
    // empty: "Tallivo" beside the updater.
    explicit TDownloadUpdateForm(const QString &targetExe = QString(), QWidget *parent = nullptr);
    ~TDownloadUpdateForm() override;

    quint8 Step = 0;
    QString TargetExe;

    TWebUpdater *WebUpdater() const { return m_updater.get(); }
    TLogFile *LogFile1() const { return m_log.get(); }

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QStackedWidget *Pages = nullptr;
    QWidget *Page1 = nullptr;
    QWidget *Page2 = nullptr;
    QLabel *Label5 = nullptr;
    QPlainTextEdit *InstructionsMemo = nullptr;
    QTreeWidget *StatusListBox = nullptr;
    QPlainTextEdit *StatusMemo = nullptr;
    QProgressBar *DownloadProgressBar = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *VersionLabel = nullptr;
    QPushButton *NextButton = nullptr;
    QPushButton *Button2 = nullptr;

    // The list's rows as "Component;Version;Date;Run" and the memo's lines.
    QStringList ListRows() const;
    QStringList MemoLines() const;
    // Whether a step runs now (Next is disabled meanwhile).
    bool StepRunning() const { return m_running; }

    void NextButtonClick();
    void Button2Click();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormCreate();
    void FormDestroy();
    void RunStep();
    void UpdaterStatus(const QString &msg);
    void UpdaterDownloadBegin(qint64 max);
    void UpdaterProgress(qint64 count);
    void UpdaterDownloadEnd();
    void AddRow(const QString &row);
    void ProcessMessages();

    std::unique_ptr<TWebUpdater> m_updater;
    std::unique_ptr<TLogFile> m_log;
    bool m_running = false;
    bool m_closeRequested = false;
    bool m_closing = false;
};
