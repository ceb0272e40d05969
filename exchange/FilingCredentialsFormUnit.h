#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Filing Credentials": the user name and password of an electronic filing.
class TFilingCredentialsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFilingCredentialsForm(QWidget *owner = nullptr);
    void UserNameEditChange();

    QLineEdit *UserNameEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
