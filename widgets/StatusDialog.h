#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The small wait window ("Report Status") shown, without being modal, while a
// slow list is read again. Its users set the caption and the text, usually hide
// the Cancel button, show it, do their work and free it.
class TStatusDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TStatusDialog(QWidget *owner = nullptr);

    // Sets the text and lets the window paint it before the caller's work starts.
    void SetStatus(const QString &text);

    QLabel *StatusLabel = nullptr;
    QPushButton *CancelButton = nullptr;
};
