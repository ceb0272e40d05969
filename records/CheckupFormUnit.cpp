#include "CheckupFormUnit.h"

#include "DataModule.h"
#include "DbError.h"
#include "PrintFormUnit.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QColor colorOf(quint32 value)
{
    // red in the low byte, blue in the high byte
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}
} // namespace

TCheckupForm::TCheckupForm(Tdm &dm, QWidget *owner) : QDialog(owner), m_dm(dm)
{
    setObjectName(QStringLiteral("CheckupForm"));
    setWindowTitle(QStringLiteral("Checkup Results"));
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
        QTextCursor cursor = Memo1->textCursor();
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat format;
        format.setForeground(colorOf(color));
        if (!Memo1->document()->isEmpty())
            cursor.insertBlock();
        cursor.insertText(text, format);
        Memo1->setTextCursor(cursor);
        Memo1->ensureCursorVisible();
    } else if (kind == 2) {
        StatusLabel->setText(text);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TCheckupForm::Timer1Timer()
{
    Timer1->stop();
    try {
        AddResult(1, 0, QStringLiteral("Checking for limit violations"));
        const QString filer = m_dm.OptData().GetLastOrg();
        TRecordSet *org = m_dm.cdsOrg();
        const bool candidate =
            !filer.isEmpty() && org && org->RecordCount() > 0 &&
            Tdm::IsCandidateCommitteeType(org->AsInteger(QStringLiteral("COMMITTEETYPEID")));
        if (candidate && !(m_dm.OptData().DisableLimitViolationsCheck && Quiet)) {
            if (m_dm.ScanLimitViolations([this](int kind, quint32 color, const QString &text) {
                    AddResult(kind, color, text);
                }))
                Quiet = false;
        }
    } catch (const std::exception &e) {
        Finish();
        const auto *db = dynamic_cast<const TDbError *>(&e);
        const QString text =
            QStringLiteral("App Exception: ") + (db ? db->message() : QString::fromUtf8(e.what()));
        m_dm.WriteLog(text);
        ShowMessage(text);
        return;
    }
    Finish();
}

void TCheckupForm::Finish()
{
    if (Quiet) {
        CloseButton->setEnabled(true);
        accept();
        return;
    }
    CloseButton->setEnabled(true);
}

void TCheckupForm::PrintButtonClick()
{
    TPrintForm::PrintOnPrinterInUse(Memo1->toHtml(), m_dm.OptData().Printer);
}

void TCheckupForm::ShowCheckup(Tdm &dm, bool autoClose)
{
    TCheckupForm form(dm, QApplication::activeWindow());
    form.Quiet = autoClose;
    form.exec();
}

void TCheckupForm::Install(Tdm &dm)
{
    dm.SetCheckupHook([&dm](bool autoClose) { ShowCheckup(dm, autoClose); });
}
