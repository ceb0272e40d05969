/*
 * Runs the limit scan inside a modal dialog and shows its messages as they arrive. Showing the
 * window starts a timer, whose first tick stops it and runs the scan on the GUI thread; the scan
 * reports back through AddResult, which repaints at intervals. Finish then enables Close or, when
 * Quiet is still set, closes the dialog. Until then the disabled Close button also tells reject()
 * to ignore attempts to close.
 */
#include "CheckupFormUnit.h"

#include "Calendar.h"
#include "DbError.h"
#include "Limits.h"
#include "OptData.h"
#include "PrintFormUnit.h"
#include "RecordSet.h"
#include "UserInteraction.h"
#include "WidgetInteraction.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// For example, 0x00FF8040 gives red 64, green 128 and blue 255.
QColor colorOf(quint32 value)
{
    // red in the low byte, blue in the high byte
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}
} // namespace

TCheckupForm::TCheckupForm(TLimits &limits, QWidget *owner) : QDialog(owner), m_limits(limits)
{
    setObjectName(QStringLiteral("CheckupForm"));
    setWindowTitle(QStringLiteral("Checkup Results"));
    // CustomizeWindowHint drops the default title bar buttons, leaving a title without a close
    // box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Messages"), this));
    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1, 1);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    layout->addWidget(StatusLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    CloseButton->setEnabled(false);
    PrintButton = new QPushButton(QStringLiteral("Print Log"), this);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    buttons->addWidget(CloseButton);
    buttons->addWidget(PrintButton);
    layout->addLayout(buttons);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(PrintButton, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions that leave a slot, so a printing failure ends here as a
        // message.
        try {
            PrintButtonClick();
        } catch (const std::exception &e) {
            ShowMessage(QString::fromUtf8(e.what()));
        }
    });
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TCheckupForm::Timer1Timer);
}

void TCheckupForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start();
}

void TCheckupForm::reject()
{
    // Escape and the window's close wait for the check like "Close" does
    if (CloseButton->isEnabled())
        QDialog::reject();
}

void TCheckupForm::AddResult(int kind, quint32 color, const QString &text)
{
    if (kind == 1) {
        // This cursor edits the document without moving the one shown in the widget, so scrolling
        // can wait for showProgress.
        QTextCursor cursor(Memo1->document());
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat format;
        format.setForeground(colorOf(color));
        // The first line goes into the empty document's existing block; a new block there would
        // leave a blank line at the top.
        if (!Memo1->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(text, format);
        m_linesToShow = true;
    } else if (kind == 2) {
        // Only remembered here. Several status texts may replace each other between two repaints,
        // and the label shows just the last.
        m_status = text;
    }
    // the scan calls this once a contributor and once a violation: the log's end,
    // the status line and the window are brought up to date every few hundredths
    // of a second (a batch of lines at a time), and for the cleared status
    if ((kind == 2 && text.isEmpty()) || !m_sincePaint.isValid() || m_sincePaint.elapsed() >= 30)
        showProgress();
}

void TCheckupForm::showProgress()
{
    if (m_linesToShow) {
        QTextCursor end(Memo1->document());
        end.movePosition(QTextCursor::End);
        Memo1->setTextCursor(end);
        Memo1->ensureCursorVisible();
        m_linesToShow = false;
    }
    if (StatusLabel->text() != m_status)
        StatusLabel->setText(m_status);
    // Paints and timers are processed during the scan, while clicks and keys are held back until
    // it is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Restarted after the painting, so the 30 milliseconds count from its end. Before the first
    // start the timer is invalid, which makes the first AddResult paint at once.
    m_sincePaint.start();
}

void TCheckupForm::Timer1Timer()
{
    // Stopped before anything else: the scan processes events through showProgress, and a further
    // tick would start a second scan inside the first.
    Timer1->stop();
    try {
        AddResult(1, 0, QStringLiteral("Checking for limit violations"));
        const QString filer = m_limits.OptData().GetLastOrg();
        TRecordSet *org = m_limits.cdsOrg();
        // Requires an open committee, a loaded row and a candidate type. Otherwise no scan runs
        // and the check simply finishes.
        const bool candidate =
            !filer.isEmpty() && org && org->RecordCount() > 0 &&
            ::IsCandidateCommitteeType(org->AsInteger(QStringLiteral("COMMITTEETYPEID")));
        // The option that disables the check applies only to quiet runs; a check with Quiet off
        // scans regardless. A true result from the scan clears Quiet, which keeps the window open
        // for reading.
        if (candidate && !(m_limits.OptData().DisableLimitViolationsCheck && Quiet)) {
            if (m_limits.ScanLimitViolations([this](int kind, quint32 color, const QString &text) {
                    AddResult(kind, color, text);
                }))
                Quiet = false;
        }
    } catch (const std::exception &e) {
        // Finish comes before the message, so the last log lines are shown and Close works again.
        // A quiet dialog is already hidden when the message appears.
        Finish();
        // Database errors have their own report with the same prefix; other exceptions are written
        // to the log and shown.
        if (const auto *db = dynamic_cast<const TDbError *>(&e)) {
            ShowDbFailure(*db, QStringLiteral("App Exception: "));
            return;
        }
        const QString text = QStringLiteral("App Exception: ") + QString::fromUtf8(e.what());
        m_limits.WriteLog(text);
        ShowMessage(text);
        return;
    }
    Finish();
}

void TCheckupForm::Finish()
{
    // Lines added since the last repaint may still be waiting for the interval, so they are shown
    // without regard to it.
    showProgress(); // the last lines of the log
    if (Quiet) {
        CloseButton->setEnabled(true);
        accept();
        return;
    }
    CloseButton->setEnabled(true);
}

void TCheckupForm::PrintButtonClick()
{
    TPrintForm::PrintOnPrinterInUse(Memo1->toHtml(), m_limits.OptData().Printer);
}

void TCheckupForm::ShowCheckup(TLimits &limits, bool autoClose)
{
    TCheckupForm form(limits, DialogOwner());
    // Must be set before exec(), because the timer handler reads it while exec() is running.
    form.Quiet = autoClose;
    form.exec();
}
