#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Select Name": the text a register filters its rows by (upper case; a trailing
// "*" is a wildcard).
class TSelectNameForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectNameForm(QWidget *parent = nullptr);

    QString GetFilter() const;
    void SetFilter(const QString &text);

    QLineEdit *edFilter = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
};
