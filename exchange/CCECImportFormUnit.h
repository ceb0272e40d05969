#pragma once
#include "Result.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TLogFile;

// "$5 Contribution Import": chooses the file of $5 qualifying contributions.
class TCCECImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCCECImportForm(QWidget *owner = nullptr);
    QString GetImportFileName() const;
    void BrowseClick();

    QLineEdit *ImportFilenameEdit = nullptr;
    QCheckBox *ClearBeforeImportCB = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

// The reading of a $5 contributions file: every data line must have as many
// fields as the header line. It checks the file only and writes nothing.
namespace TlvCCECImport {
// Cuts the next field at a TAB, trimmed of blanks and control characters;
// false when the rest of the line is empty.
bool Next5ImportField(QString &rest, QString &field);
// The fields of one line.
QStringList Read5ImportLine(const QString &line);
// Pairs a line's fields with the column names; throws std::runtime_error
// "Field count different" when the counts differ.
QList<QPair<QString, QString>> Check5ImportRecord(const QStringList &columns, const QString &line);
// Reads and checks the file under the status window; a failure is shown.
TResult Import5Contributions(TLogFile &log, const QString &fileName);
} // namespace TlvCCECImport
