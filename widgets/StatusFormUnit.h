#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QProgressBar;

// The small always-on-top box that shows what a long loop is doing and how far
// it has come. Shown without being modal; the caller frees it when the work ends.
// It has no close box and Escape does nothing, unless the caller lets the user
// end the work (AllowClose).
class TStatusForm : public QDialog
{
    Q_OBJECT
public:
    explicit TStatusForm(QWidget *owner = nullptr);

    // The box gets a close box, and its close (the close box, the window manager's
    // close, Alt+F4) or Escape hides it and emits rejected(): the owner ends the
    // work it waits for. Call before it is shown.
    void AllowClose();

    void SetMessage(const QString &text);
    // Moves the bar to percent (shown as given: the caller computes whole
    // percents) and lets the windows repaint, at most every 40 ms and at 100%
    // (a repaint of each percent of a short job cost more than the job; a value
    // held back is shown when the event loop next runs). User input is held back
    // meanwhile, so nothing the user clicks runs in the middle of the caller's loop.
    void SetProgress(int percent);

    QString MessageText() const;
    QString PercentText() const;
    int Progress() const;

    QLabel *MessageLabel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *PercentLabel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showProgress();

    bool m_closable = false;
    int m_percent = -1; // the last value given, shown or held back
    QElapsedTimer m_lastRepaint;
    QTimer m_heldBack;
};
