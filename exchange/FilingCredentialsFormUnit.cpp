/*
 * Asks for the user name and password of an electronic filing in a dialog. The constructor builds
 * the fields and ties the Ok button to the user name; Ok and Cancel end the dialog through accept
 * and reject, and the entries stay in the public edits to be read afterwards.
 */
#include "FilingCredentialsFormUnit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFilingCredentialsForm::TFilingCredentialsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FilingCredentialsForm"));
    setWindowTitle(QStringLiteral("Filing Credentials"));
    auto *text = new QLabel(
        QStringLiteral("Enter your credentials for filing electronically for this organization."),
        this);
    text->setWordWrap(true);
    UserNameEdit = new QLineEdit(this);
    UserNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    UserNameEdit->setMaxLength(20);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setMaxLength(10);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
    OkBtn->setDefault(true);
    // Both edits start empty and textChanged has not fired yet, so Ok has to begin disabled here.
    OkBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(UserNameEdit, &QLineEdit::textChanged, this,
            &TFilingCredentialsForm::UserNameEditChange);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User Name:"), UserNameEdit);
    form->addRow(QStringLiteral("Password:"), PasswordEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// textChanged also fires on setText, so a name filled in by code enables Ok just as typing does.
// An empty password does not hold Ok back.
void TFilingCredentialsForm::UserNameEditChange()
{
    OkBtn->setEnabled(!UserNameEdit->text().isEmpty());
}
