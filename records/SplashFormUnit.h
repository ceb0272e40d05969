#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The splash window at start and the about box of the Help menu: the program's
// picture, its version, the office the reports are filed with and a credit line.
class TSplashForm : public QDialog
{
    Q_OBJECT
public:
    // usingProxy: what the hidden proxy line (Alt+P) says.
    explicit TSplashForm(bool usingProxy, QWidget *owner = nullptr);

    // "2013 - " + the office, the whole line cut to 97 characters.
    static QString EditionText(const QString &jurisdiction);

    QLabel *BackgroundImage = nullptr;
    QLabel *Version = nullptr;
    QLabel *EditionNameLbl = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *DevelopedLbl = nullptr;
    QLabel *msg = nullptr;
    QLabel *ProxyStatusLabel = nullptr;
    QPushButton *OkButton = nullptr;

protected:
    // The splash at start stands aside for a modal window (a message at the start),
    // which it would otherwise cover while it stays on top.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
