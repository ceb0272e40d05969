#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;

// A small dialog asking for one value: a label, a (masked) edit, OK and Cancel.
class TGetValueForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetValueForm(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;
};
