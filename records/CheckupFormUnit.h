#pragma once
#include "Services.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class TLimits;

// The limit check-up: runs the violation scan of the open committee once, a second
// after it is shown, and lists its findings. A quiet check closes by itself unless
// it finds a violation; the log can be printed.
class TCheckupForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCheckupForm(TLimits &limits, QWidget *owner = nullptr);

    // Closes by itself when nothing needs the user's eye (set by the caller).
    bool Quiet = true;

    // The scan's output: kind 1 a log line in color (red in the low byte), kind 2
    // the status line; the window repaints meanwhile.
    void AddResult(int kind, quint32 color, const QString &text);
    // The check itself (the timer runs it once).
    void Timer1Timer();
    void PrintButtonClick();

    // The check-up window, modal over the active window.
    static void ShowCheckup(TLimits &limits, bool autoClose);

    QTextEdit *Memo1 = nullptr;
    QLabel *StatusLabel = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QTimer *Timer1 = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Finish();
    void showProgress();

    TLimits &m_limits;
    QElapsedTimer m_sincePaint;
    QString m_status;
    bool m_linesToShow = false; // lines added since the log was last scrolled to its end
};

// The check-up of the data module, as the program installs it.
class TCheckupService : public ICheckup
{
public:
    void ShowCheckup(TLimits &limits, bool autoClose) override
    {
        TCheckupForm::ShowCheckup(limits, autoClose);
    }
};
