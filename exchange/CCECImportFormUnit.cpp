/*
 * Lets the user pick a tab-delimited text file of $5 contributions and checks that its lines have
 * the shape its header line sets. The dialog only gathers the file name and a check box and leaves
 * them for its caller to read. Import5Contributions works apart from it: it reads the whole file,
 * decodes it, splits it into lines, takes the first as the column names and passes each later one
 * to Check5ImportRecord. A differing field count throws there, and the import ends at that line
 * with a failed result.
 */
#include "CCECImportFormUnit.h"

#include "LogFile.h"
#include "StatusFormUnit.h"
#include "UserInteraction.h"
#include "Win1252.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

// Import accepts the dialog with no check of the name, so the caller gets whatever text stands in
// the field, even none.
TCCECImportForm::TCCECImportForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CCECImportForm"));
    setWindowTitle(QStringLiteral("$5 Contribution Import"));
    auto *label = new QLabel(QStringLiteral("File to Import:"), this);
    ImportFilenameEdit = new QLineEdit(this);
    ImportFilenameEdit->setObjectName(QStringLiteral("ImportFilenameEdit"));
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, &TCCECImportForm::BrowseClick);
    ClearBeforeImportCB = new QCheckBox(QStringLiteral("Clear Existing $5 Contributions"), this);
    OkBtn = new QPushButton(QStringLiteral("Import"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(ImportFilenameEdit, 1);
    row->addWidget(browse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(ClearBeforeImportCB);
    layout->addLayout(buttons);
}

QString TCCECImportForm::GetImportFileName() const
{
    return ImportFilenameEdit->text();
}

void TCCECImportForm::BrowseClick()
{
    QString name =
        UI().OpenFileName(QString(), ImportFilenameEdit->text(), QStringLiteral("*.txt (*.txt)"));
    // An empty name means no file was chosen; the name already in the field stays.
    if (name.isEmpty())
        return;
    // A name typed without a dot gets the extension: "gifts" becomes "gifts.txt", while
    // "gifts.csv" stays as it is.
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".txt");
    ImportFilenameEdit->setText(name);
}

namespace TlvCCECImport {

namespace {
bool blankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

QString trimmed(const QString &text)
{
    // The kept text is the half-open range from..to. For a text of blanks only, from reaches to,
    // the second loop does not run and the result is empty.
    qsizetype from = 0, to = text.size();
    while (from < to && blankOrControl(text.at(from)))
        ++from;
    while (to > from && blankOrControl(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}
} // namespace

// Consumes rest from the left, so the caller loops until it returns false. "A\t\tB" gives "A", ""
// and "B", but "A\tB\t" gives only "A" and "B": nothing is left after the last TAB.
bool Next5ImportField(QString &rest, QString &field)
{
    if (rest.isEmpty())
        return false;
    const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
    field = trimmed(tab < 0 ? rest : rest.left(tab));
    rest = tab < 0 ? QString() : rest.mid(tab + 1);
    return true;
}

QStringList Read5ImportLine(const QString &line)
{
    QStringList fields;
    QString rest = line, field;
    while (Next5ImportField(rest, field))
        fields << field;
    return fields;
}

QList<QPair<QString, QString>> Check5ImportRecord(const QStringList &columns, const QString &line)
{
    const QStringList fields = Read5ImportLine(line);
    if (fields.size() != columns.size())
        throw std::runtime_error("Field count different");
    QList<QPair<QString, QString>> pairs;
    for (int i = 0; i < fields.size(); ++i)
        pairs.append({columns.at(i), fields.at(i)});
    return pairs;
}

TResult Import5Contributions(TLogFile &log, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = QStringLiteral("File error: ") + file.errorString();
        ShowMessage(reason);
        return TResult::failed(reason);
    }
    TStatusForm status;
    status.setWindowTitle(QStringLiteral("Importing Data"));
    status.SetMessage(QStringLiteral("File Processing Progress"));
    status.show();
    QByteArray bytes = file.readAll();
    // The three-byte mark selects UTF-8 and is cut off, or it would become part of the first
    // column's name.
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3))
                                                          : Win1252::toUnicode(bytes);
    // lines end in CR, LF or CR LF
    QStringList lines = QString(text)
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                            .split(QLatin1Char('\n'));
    // A break after the last line leaves one empty piece behind it: "a\nb\n" splits into "a", "b"
    // and "". An empty file ends up with no lines and counts as done.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return TResult::done();
    const QStringList columns = Read5ImportLine(lines.first());
    try {
        // Each line counts one extra for its break. With "ab\ncd" the sum reaches 6 for a text of
        // 5, hence the cap below that holds the bar at 100.
        qsizetype read = lines.first().size() + 1;
        for (int i = 1; i < lines.size(); ++i) {
            read += lines.at(i).size() + 1;
            status.SetProgress(
                text.isEmpty() ? 0 : int(qMin<qsizetype>(read, text.size()) * 100 / text.size()));
            // Called for its exception alone; the pairs it returns are dropped.
            Check5ImportRecord(columns, lines.at(i));
        }
    } catch (const std::exception &e) {
        status.hide();
        const QString reason = QString::fromUtf8(e.what());
        log.Log(QStringLiteral("$5 import: ") + reason);
        MessageDlg(reason, TMsgKind::Error, TMsgButton::Ok);
        return TResult::failed(reason);
    }
    return TResult::done();
}

} // namespace TlvCCECImport
