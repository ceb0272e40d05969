/*
 * Turns a failed database call's error into a list of entries and lets the user page through them
 * in a dialog. DbErrorEntries builds the list, SetError hands it to the form and shows the first
 * entry, and the Prev and Next handlers move m_index by one and redraw through ShowEntry. The
 * index stays inside the list because both handlers check the bound before they move it.
 */
#include "DbErrorBrowserFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QVBoxLayout>

// The database's own text is preferred; the combined text stands in when that is empty. A text
// such as "Key violation - Table in use" gives two entries, "Key violation" alone gives one.
QList<TDbErrorEntry> DbErrorEntries(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    QList<TDbErrorEntry> entries;
    const QStringList parts = text.split(QStringLiteral(" - "), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        TDbErrorEntry e;
        e.message = part.trimmed();
        entries << e;
    }
    // A text with no usable part, an empty one for example, still gives one entry, so first()
    // below has an element to work on.
    if (entries.isEmpty())
        entries << TDbErrorEntry{text, 0, 0, 0, 0};
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok);
    entries.first().nativeError = ok ? native : 0;
    return entries;
}

TDbErrorBrowserForm::TDbErrorBrowserForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DbErrorBrowserForm"));
    setWindowTitle(QStringLiteral("Database Error Browser"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Database Manager error(s) have occurred"), this));
    ErrorNumber = new QLabel(this);
    ErrorNumber->setObjectName(QStringLiteral("ErrorNumber"));
    ErrorMessage = new QLabel(this);
    ErrorMessage->setObjectName(QStringLiteral("ErrorMessage"));
    ErrorMessage->setWordWrap(true);
    ErrorCode = new QLabel(this);
    ErrorCode->setObjectName(QStringLiteral("ErrorCode"));
    layout->addWidget(ErrorNumber);
    layout->addWidget(ErrorMessage, 1);
    layout->addWidget(ErrorCode);
    auto *buttons = new QHBoxLayout;
    PrevError = new QPushButton(QStringLiteral("< Prev"), this);
    PrevError->setObjectName(QStringLiteral("PrevError"));
    NextError = new QPushButton(QStringLiteral("Next >"), this);
    NextError->setObjectName(QStringLiteral("NextError"));
    NextError->setDefault(true);
    QuitButton = new QPushButton(QStringLiteral("Quit"), this);
    QuitButton->setObjectName(QStringLiteral("QuitButton"));
    buttons->addWidget(PrevError);
    buttons->addWidget(NextError);
    buttons->addStretch(1);
    buttons->addWidget(QuitButton);
    layout->addLayout(buttons);
    connect(PrevError, &QPushButton::clicked, this, &TDbErrorBrowserForm::PrevErrorClick);
    connect(NextError, &QPushButton::clicked, this, &TDbErrorBrowserForm::NextErrorClick);
    connect(QuitButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 200);
}

// The index is reset before drawing, since a position kept from a longer list could lie past the
// end of this one.
void TDbErrorBrowserForm::SetError(const QList<TDbErrorEntry> &entries)
{
    m_entries = entries;
    m_index = 0;
    ShowEntry();
}

void TDbErrorBrowserForm::PrevErrorClick()
{
    if (m_index > 0) {
        --m_index;
        ShowEntry();
    }
}

void TDbErrorBrowserForm::NextErrorClick()
{
    if (m_index < m_entries.size() - 1) {
        ++m_index;
        ShowEntry();
    }
}

void TDbErrorBrowserForm::ShowEntry()
{
    // Without entries at(m_index) would be out of range; the labels then keep what they show.
    if (m_entries.isEmpty())
        return;
    const TDbErrorEntry &e = m_entries.at(m_index);
    // The position is counted from 1 for the user: index 0 of 3 entries shows "Error 1 of 3".
    ErrorNumber->setText(QStringLiteral("Error %1 of %2").arg(m_index + 1).arg(m_entries.size()));
    ErrorMessage->setText(e.message);
    ErrorCode->setText(QStringLiteral("Code( %1; %2; %3; %4)")
                           .arg(e.category)
                           .arg(e.errorCode)
                           .arg(e.subCode)
                           .arg(e.nativeError));
}
