#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QSpacerItem;

// A small dialog asking for one value: a label, a (masked) edit, OK and Cancel.
// It is at least as wide as its title needs in a title bar, whatever title the
// caller gives it.
class TGetValueForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetValueForm(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Makes room for the title and centres the dialog on the screen.
    void fitTitle();

    QSpacerItem *m_titleRoom = nullptr;
};
