#pragma once
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QSqlError;

// One entry of a database engine error.
struct TDbErrorEntry
{
    QString message;
    int category = 0;
    int errorCode = 0;
    int subCode = 0;
    int nativeError = 0;
};

// The entries of an engine error: its text split at the driver's " - " joins, the
// native error on the first entry.
QList<TDbErrorEntry> DbErrorEntries(const QSqlError &error);

// Steps through the entries of one database error.
class TDbErrorBrowserForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDbErrorBrowserForm(QWidget *owner = nullptr);

    void SetError(const QList<TDbErrorEntry> &entries);
    void PrevErrorClick();
    void NextErrorClick();

    QLabel *ErrorNumber = nullptr;
    QLabel *ErrorMessage = nullptr;
    QLabel *ErrorCode = nullptr;
    QPushButton *PrevError = nullptr;
    QPushButton *NextError = nullptr;
    QPushButton *QuitButton = nullptr;

private:
    void ShowEntry();

    QList<TDbErrorEntry> m_entries;
    int m_index = 0;
};
