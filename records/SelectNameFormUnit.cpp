/*
 * Asks for one filter text in a small dialog and turns it into capitals while the user types. A
 * caller puts in a starting text with SetFilter, runs the dialog and takes GetFilter once it is
 * accepted. An asterisk is handed over as typed; nothing here interprets it.
 */
#include "SelectNameFormUnit.h"

#include "TextCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSelectNameForm::TSelectNameForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectNameForm"));
    setWindowTitle(QStringLiteral("Select Name"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Enter string for filter.  Use * for wildcard.")));
    lay->addWidget(new QLabel(QStringLiteral("For example: (SMITH*)")));
    edFilter = new QLineEdit;
    edFilter->setObjectName(QStringLiteral("edFilter"));
    lay->addWidget(edFilter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new QPushButton(QStringLiteral("&Ok"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    lay->addLayout(buttons);
    // every letter typed is a capital, as the names are stored
    connect(edFilter, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited comes from the user's typing, not from setText, so writing the capitals back
        // does not call this again.
        const QString upper = TextCheck::UpperWin1252(text);
        if (upper != text) {
            // setText moves the cursor to the end, which would disturb typing in the middle.
            const int pos = edFilter->cursorPosition();
            edFilter->setText(upper);
            edFilter->setCursorPosition(pos);
        }
    });
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TSelectNameForm::GetFilter() const
{
    return edFilter->text();
}

// Text set here is not turned into capitals.
void TSelectNameForm::SetFilter(const QString &text)
{
    edFilter->setText(text);
}
