/*
 * Shows a message and a percentage during a long loop, limiting how often it repaints. SetProgress
 * records each value in m_percent, then either shows it at once or leaves it to the single-shot
 * timer m_heldBack; both ways end in showProgress. The getters read m_percent first, so they
 * report a value that is not yet on screen. m_closable decides whether the user's close or Escape
 * gets through.
 */
#include "StatusFormUnit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TStatusForm::TStatusForm(QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("StatusForm"));
    setWindowTitle(QStringLiteral("Status"));
    setModal(false);
    m_heldBack.setSingleShot(true);
    m_heldBack.setInterval(40);
    connect(&m_heldBack, &QTimer::timeout, this, &TStatusForm::showProgress);

    MessageLabel = new QLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->setMinimumWidth(300);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    PercentLabel = new QLabel(QStringLiteral("0%"), this);
    PercentLabel->setObjectName(QStringLiteral("PercentLabel"));
    PercentLabel->setMinimumWidth(40);
    PercentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *row = new QHBoxLayout;
    row->addWidget(ProgressBar, 1);
    row->addWidget(PercentLabel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MessageLabel);
    layout->addLayout(row);
    // The size is fixed while the message is still empty, so later messages do not change it.
    setFixedSize(sizeHint());
}

void TStatusForm::AllowClose()
{
    m_closable = true;
    // Changing a window flag hides a window that is already shown.
    setWindowFlag(Qt::WindowCloseButtonHint, true);
}

void TStatusForm::SetMessage(const QString &text)
{
    MessageLabel->setText(text);
}

void TStatusForm::SetProgress(int percent)
{
    m_percent = percent;
    // The first call finds no valid clock and shows at once. After a repaint at 0 ms, calls at 10
    // and 30 ms are held back, and one at 45 ms is shown directly.
    if (m_lastRepaint.isValid() && m_lastRepaint.elapsed() < 40 && percent < 100) {
        // A running timer is not restarted, or a steady stream of calls would keep putting it off.
        if (!m_heldBack.isActive())
            m_heldBack.start();
        return;
    }
    m_heldBack.stop();
    showProgress();
    m_lastRepaint.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TStatusForm::showProgress()
{
    if (m_percent < 0)
        return;
    // The bar ignores a value outside its range, so it is clamped first: 120 fills the bar while
    // the label reads "120%".
    ProgressBar->setValue(qBound(ProgressBar->minimum(), m_percent, ProgressBar->maximum()));
    PercentLabel->setText(QString::number(m_percent) + QLatin1Char('%'));
}

QString TStatusForm::MessageText() const
{
    return MessageLabel->text();
}

// While m_percent is negative, no progress has been given and the label's own text counts.
QString TStatusForm::PercentText() const
{
    return m_percent < 0 ? PercentLabel->text() : QString::number(m_percent) + QLatin1Char('%');
}

int TStatusForm::Progress() const
{
    return m_percent < 0 ? ProgressBar->value()
                         : qBound(ProgressBar->minimum(), m_percent, ProgressBar->maximum());
}

// A close from the window system is spontaneous; close() called by the program is not, and goes
// through even when the user may not close the box.
void TStatusForm::closeEvent(QCloseEvent *event)
{
    // No close box: the box goes when the work that owns it ends.
    if (event->spontaneous() && !m_closable)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TStatusForm::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject() and hide the box.
    if (event->key() == Qt::Key_Escape && !m_closable) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
