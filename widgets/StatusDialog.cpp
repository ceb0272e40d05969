/*
 * Shows a line of status text in a window that stays on top while the caller works in the same
 * thread. Since no event loop runs during that work, SetStatus itself paints the window and
 * handles waiting events. Cancel only hides the window and emits rejected(); stopping the work is
 * up to the owner.
 */
#include "StatusDialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TStatusDialog::TStatusDialog(QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("StatusDialog"));
    setWindowTitle(QStringLiteral("Report Status"));
    setModal(false);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    QFont bold = StatusLabel->font();
    bold.setBold(true);
    StatusLabel->setFont(bold);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setWordWrap(true);
    // Room for two lines of the label's own font, at least the classic 308 by 44.
    const QFontMetrics fm(bold);
    StatusLabel->setMinimumSize(qMax(308, fm.averageCharWidth() * 44),
                                qMax(44, fm.lineSpacing() * 2 + 4));

    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setDefault(true);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
}

void TStatusDialog::SetStatus(const QString &text)
{
    StatusLabel->setText(text);
    if (isVisible())
        repaint();
    // Clicks and keys stay queued, Cancel's included, but timers and other events do run inside
    // this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
