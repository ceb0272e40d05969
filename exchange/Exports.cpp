/*
 * Writes committee data as tab-delimited Windows-1252 text with a header line and CR LF line ends.
 * A menu export goes through runExport, which asks for the file name and calls one of the Write
 * functions; that function pairs a column table with a statement and hands both to writeExport.
 * There the rows are streamed by WriteStatementRows into a file that replaces the old one only on
 * commit. Two routes format values, one from query variants and one from the raw bytes of the
 * client library, and both must give the same text. Failures inside the writing arrive as
 * exceptions and leave as a failed TResult.
 */
#include "Exports.h"

#include "Calendar.h"
#include "DateUtil.h"
#include "DbError.h"
#include "FbRows.h"
#include "NameUtil.h"
#include "OptData.h"
#include "SaveFile.h"
#include "StatusFormUnit.h"
#include "UserInteraction.h"
#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace TlvExports {

namespace {
using K = TColumnKind;

// Each entry gives the header text, the database field and, where needed, how the value is
// formatted. The order of the entries is the order of the columns in the file, so moving one
// changes the layout for whoever reads the export.
const TExportColumn Names[] = {
    {"Type", "NAMETYPEID", K::TypeCode},
    {"Name", "NAME", K::Proper},
    {"Address1", "ADDRESS1"},
    {"Address2", "ADDRESS2"},
    {"City", "CITY"},
    {"State", "STATE"},
    {"Zip", "ZIP"},
    {"Phone", "PHONE"},
    {"Occupation", "OCCUPATION"},
    {"Employer", "EMPLOYER"},
    {"PACID", "PACID"},
    {"FaxPhone", "FAXPHONE"},
    {"Email", "EMAIL"},
    {"User1", "USER1"},
    {"User2", "USER2"},
    {"User3", "USER3"},
    {"User4", "USER4"},
    {"Affiliation", "AFFILIATION", K::Proper},
};

// The one NAME field feeds five columns here: the full name and its four parts. The fourth value,
// true, asks for proper case in a name part.
const TExportColumn Contributors[] = {
    {"Type", "NAMETYPEID", K::TypeCode},
    {"Name", "NAME", K::Proper},
    {"Address1", "ADDRESS1"},
    {"Address2", "ADDRESS2"},
    {"City", "CITY"},
    {"State", "STATE"},
    {"Zip", "ZIP"},
    {"Phone", "PHONE"},
    {"Occupation", "OCCUPATION"},
    {"Employer", "EMPLOYER"},
    {"FaxPhone", "FAXPHONE"},
    {"Email", "EMAIL"},
    {"User1", "USER1"},
    {"User2", "USER2"},
    {"User3", "USER3"},
    {"User4", "USER4"},
    {"AFFILIATION", "AFFILIATION"},
    {"lastname", "NAME", K::LastName, true},
    {"firstname", "NAME", K::FirstName, true},
    {"suffix", "NAME", K::Suffix, true},
    {"middlename", "NAME", K::MiddleName, true},
    {"PACID", "PACID"},
    {"CONTRIBUTION", "CONTRIBUTION", K::Currency},
    {"LASTDATE", "LASTDATE", K::Timestamp},
};

const TExportColumn CCEC[] = {
    {"Name", "NAME"},
    {"Address1", "ADDRESS1"},
    {"Address2", "ADDRESS2"},
    {"City", "CITY"},
    {"State", "STATE"},
    {"Zip", "ZIP"},
    {"TransDate", "TRANSDATE", K::Timestamp},
    {"ReceiptNo", "RECEIPTNO"},
    {"CountyName", "COUNTYNAME"},
    {"DepositBatch", "DEPOSITBATCH"},
    {"Solicitor", "SOLICITOR"},
    {"SolAddress1", "SOLADDRESS1"},
    {"SolAddress2", "SOLADDRESS2"},
    {"SolCIty", "SOLCITY"},
    {"SolState", "SOLSTATE"},
    {"SolZIp", "SOLZIP"},
};

// The name parts carry no fourth value, unlike those of Contributors, and the contribution is
// written as a plain number instead of through Money.
const TExportColumn Filtered[] = {
    {"Type", "NAMETYPEID", K::TypeCode},
    {"NAME", "NAME"},
    {"ADDRESS1", "ADDRESS1"},
    {"ADDRESS2", "ADDRESS2"},
    {"CITY", "CITY"},
    {"STATE", "STATE"},
    {"ZIP", "ZIP"},
    {"PHONE", "PHONE"},
    {"OCCUPATION", "OCCUPATION"},
    {"EMPLOYER", "EMPLOYER"},
    {"PACID", "PACID"},
    {"FAXPHONE", "FAXPHONE"},
    {"EMAIL", "EMAIL"},
    {"User1", "USER1"},
    {"User2", "USER2"},
    {"User3", "USER3"},
    {"User4", "USER4"},
    {"Affiliation", "AFFILIATION"},
    {"lastname", "NAME", K::LastName},
    {"firstname", "NAME", K::FirstName},
    {"suffix", "NAME", K::Suffix},
    {"middlename", "NAME", K::MiddleName},
    {"CONTRIBUTION", "CONTRIBUTION", K::Float},
};

QString namePart(TColumnKind kind, const QString &name)
{
    // The name is split anew for each part, so a row with four part columns runs SplitName four
    // times.
    const TNameParts parts = SplitName(name);
    switch (kind) {
    case K::LastName:
        return parts.last;
    case K::FirstName:
        return parts.first;
    case K::MiddleName:
        return parts.middle;
    // Suffix shares the default branch; formatValue calls this for the four name kinds only.
    default:
        return parts.suffix;
    }
}

// What one export is: its file's columns, its statement, its texts.
struct TExportKind
{
    std::span<const TExportColumn> columns;
    const char *statusMessage;
    const char *errorMessage;
    bool withReason; // the error message is followed by the failure's own text
};

// The spans point into the static tables above, which outlive each export.
const TExportKind NamesKind{Names, "Writing Name Data", "Error writing name data to export file!",
                            false};
const TExportKind ContributorsKind{Contributors, "Writing Combined Data",
                                   "Error writing combined data to export file! ", true};
const TExportKind CCECKind{CCEC, "Writing Combined Data",
                           "Error writing combined data to export file!", false};
const TExportKind FilteredKind{Filtered, "Writing Filtered Data",
                               "Error writing combined data to export file! ", true};

QString failureText(const std::exception &e)
{
    // A database error keeps its text in message(), already a QString; other exceptions are read
    // as UTF-8, which matches the toStdString used where this code throws.
    if (const auto *db = dynamic_cast<const TDbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

// Shows and logs a failure of the export as its message says it.
TResult reportFailure(const TCalendar &calendar, const TExportKind &kind, const QString &reason)
{
    // The log gets the message and the reason in one entry for both kinds; only the dialogs
    // differ, one joined text or two in a row.
    calendar.WriteLog(QLatin1String(kind.errorMessage) + reason);
    if (kind.withReason) {
        MessageDlg(QLatin1String(kind.errorMessage) + reason, TMsgKind::Error, TMsgButton::Ok);
    } else {
        MessageDlg(QLatin1String(kind.errorMessage), TMsgKind::Error, TMsgButton::Ok);
        MessageDlg(reason, TMsgKind::Error, TMsgButton::Ok);
    }
    return TResult::failed(reason);
}

// The rows go to a new file that takes the old one's place only when every row is
// written: a failed export (a full disk, a statement the database refuses) leaves
// the file it was to replace as it was. A device or a pipe is written in place.
TResult writeExport(const TCalendar &calendar, const QString &fileName, const TExportKind &kind,
                    const std::function<TlvExportData::TStatement()> &statement)
{
    // names and addresses of contributors: a new file is the owner's only
    TSaveFile file(fileName, TSaveFile::TNewFile::Private);
    // Failing to open is reported here with its own text, before the status window exists and
    // before the database is asked.
    if (!file.open(QIODevice::WriteOnly)) {
        const QString reason = QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(fileName), file.errorString());
        calendar.WriteLog(reason);
        MessageDlg(reason, TMsgKind::Error, TMsgButton::Ok);
        return TResult::failed(reason);
    }
    TStatusForm status;
    status.setWindowTitle(QStringLiteral("Exporting Tallivo Data"));
    status.SetMessage(QLatin1String(kind.statusMessage));
    status.show();
    try {
        // statement() is called inside the try block, so an error while the statement is being
        // built is reported like one while rows are read or written.
        WriteStatementRows(file.device(), kind.columns, calendar.tlvdb(), statement(),
                           [&status](int percent) { status.SetProgress(percent); });
        // The new file takes the old one's place here, so a failure at this last step must count
        // as a failed export too.
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception &e) {
        // Gives up the unfinished file before the dialogs open. The status window is hidden first
        // as well, so that it does not stand beside the error message.
        file.cancelWriting();
        status.hide();
        return reportFailure(calendar, kind, failureText(e));
    }
    status.hide();
    ShowMessage(QStringLiteral("Data exported successfully."));
    return TResult::done();
}

} // namespace

// Gives the current cycle as a half-open range. If the cycle ends on 31 December, toExclusive is 1
// January 00:00, so an entry of 31 December 15:30 still lies before it. Taking the end date at
// midnight would lose the whole last day.
void CycleWindow(const TCalendar &calendar, QDateTime &from, QDateTime &toExclusive)
{
    const int cycle = calendar.OptData().CurrentCycle;
    from = QDateTime(calendar.GetElectionCycleBegin(cycle).date(), QTime(0, 0));
    toExclusive = QDateTime(calendar.GetElectionCycleEnd(cycle).date().addDays(1), QTime(0, 0));
}

namespace {

struct TDialog
{
    const char *defaultName;
    bool useExportFile;
    const char *title;
    bool homeFolder; // the initial folder is the user's home, else the current one
};

// Cancelling the file dialog or declining the confirmation ends the export without a message, as
// write reports its own results.
void runExport(const TCalendar &calendar, const TDialog &dialog,
               TResult (*write)(const TCalendar &calendar, const QString &fileName))
{
    QString initial = dialog.useExportFile ? calendar.OptData().ExportFile : QString();
    if (initial.isEmpty())
        initial = QLatin1String(dialog.defaultName);
    // Only a bare or relative name is moved into the home folder: "tlvexport.txt" becomes a path
    // below it, while a remembered full path stays as it is.
    if (dialog.homeFolder && QFileInfo(initial).isRelative())
        initial = QDir::home().filePath(initial);
    const QString fileName =
        UI().SaveFileName(QLatin1String(dialog.title), initial, TextFileFilter());
    if (fileName.isEmpty() || !ConfirmSaveName(fileName))
        return;
    // The name is remembered and the options saved only after a finished export, so a failed or
    // cancelled one does not change what is offered next time.
    if (write(calendar, fileName).IsDone()) {
        calendar.OptData().ExportFile = fileName;
        calendar.OptData().Save();
    }
}

} // namespace

// This and the next three functions return views of static tables; they stay valid for the whole
// run and need no copy.
std::span<const TExportColumn> NamesColumns()
{
    return Names;
}
std::span<const TExportColumn> ContributorsColumns()
{
    return Contributors;
}
std::span<const TExportColumn> CCECColumns()
{
    return CCEC;
}
std::span<const TExportColumn> FilteredColumns()
{
    return Filtered;
}

namespace {
// Declared ahead because FormatValue uses it before its definition below.
QString formatValue(const TExportColumn &column, const QVariant &value);
}

QString FormatValue(const TExportColumn &column, const TlvExportData::TRows &rows, int row)
{
    const int index = rows.FieldIndex(QLatin1String(column.field));
    // A field that the result does not have is formatted as a null value. The row itself is not
    // checked and must lie within rows.
    return formatValue(column, index >= 0 ? rows.rows.at(row).at(index) : QVariant());
}

namespace {
// The kinds handled before the null test give null a meaning of their own: a type code treats it
// as 0 and a name part as an empty name. For the other kinds null becomes an empty field.
QString formatValue(const TExportColumn &column, const QVariant &value)
{
    switch (column.kind) {
    case K::TypeCode:
        return NameTypeCode(value.isNull() ? 0 : value.toInt());
    case K::LastName:
    case K::FirstName:
    case K::MiddleName:
    case K::Suffix: {
        // Text passes through oneLineField because a TAB or line break inside a value would add a
        // column or a row to the file.
        const QString part = Win1252::oneLineField(namePart(column.kind, value.toString()));
        return column.proper ? ProperCaseName(part) : part;
    }
    default:
        break;
    }
    if (value.isNull())
        return QString();
    switch (column.kind) {
    case K::Proper:
        return Win1252::oneLineField(ProperCaseName(value.toString()));
    case K::Currency:
        return Money::fromDouble(value.toDouble()).toPlainString();
    case K::Float:
        // The C locale keeps the decimal point whatever the user's settings are, and 15 digits
        // hide binary rounding: 1234.5 gives "1234.5", and 0.1 + 0.2 gives "0.3".
        return QLocale::c().toString(value.toDouble(), 'g', 15);
    case K::Timestamp:
        return TlvDate::formatDateAndTime(value.toDateTime());
    default:
        return Win1252::oneLineField(value.toString());
    }
}
} // namespace

// Formats rows that are already in memory. WriteStatementRows falls back on it when no direct
// reader is available, so its header, separators and line ends must match the ones written there.
void WriteTabDelimited(QIODevice &file, std::span<const TExportColumn> columns,
                       const TlvExportData::TRows &rows, const std::function<void(int)> &progress)
{
    // the lines go out in chunks of about 64 KiB
    QByteArray chunk;
    const auto flush = [&file, &chunk] {
        // A short write and the -1 of an error both differ from the chunk's size, so either one
        // ends the export with an exception.
        if (file.write(chunk) != chunk.size())
            throw std::runtime_error(file.errorString().toStdString());
        chunk.clear();
    };
    QString line;
    const auto endLine = [&] {
        chunk += Win1252::fromUnicode(line);
        chunk += "\r\n";
        line.clear();
        // The test comes after a whole line was added, so a chunk can exceed the limit by part of
        // a line, and a line is not split between two chunks.
        if (chunk.size() >= 64 * 1024)
            flush();
    };
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            line += QLatin1Char('\t');
        line += QLatin1String(columns[c].header);
    }
    endLine();
    // where each column's field is, found once
    QList<int> fields;
    // Looking up names once per column, not once per value, keeps the row loop cheap. A missing
    // field leaves -1 here, and its column is then filled as null, so the columns after it do not
    // shift.
    for (const TExportColumn &c : columns)
        fields << rows.FieldIndex(QLatin1String(c.field));
    const int count = int(rows.rows.size());
    for (int r = 0; r < count; ++r) {
        const QVariantList &row = rows.rows.at(r);
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += QLatin1Char('\t');
            const int f = fields.at(qsizetype(c));
            line += formatValue(columns[c], f >= 0 ? row.at(f) : QVariant());
        }
        endLine();
        if (progress)
            progress((r + 1) * 100 / count);
    }
    // Writes what is left below the limit; for a small export this is the only write.
    flush();
}

namespace {
// Bytes below 0x80 mean the same in ASCII, Latin-1, UTF-8 and Windows-1252, so such text can skip
// the decoding step.
bool isAsciiBytes(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// One value of a row read straight through the client library, as formatValue
// writes it: plain-ASCII texts and type codes from the fetched bytes, anything else
// through formatValue.
void appendValue(QByteArray &line, const TExportColumn &column, const TFbRows &rows, int field)
{
    // The column has no field in the result; it gets the same text as a null value on the other
    // route.
    if (field < 0) {
        line += Win1252::fromUnicode(formatValue(column, QVariant()));
        return;
    }
    const TFbRows::TType type = rows.Type(field);
    switch (column.kind) {
    case K::TypeCode:
        // Only an integer field is taken directly, with null as 0 just as in formatValue. Another
        // type breaks out to the general conversion at the end.
        if (type == TFbRows::TType::Integer) {
            line += Win1252::fromUnicode(
                NameTypeCode(rows.IsNull(field) ? 0 : int(rows.Integer(field))));
            return;
        }
        break;
    case K::Text:
        if (rows.IsNull(field))
            return;
        // one line: TAB, CR and LF become blanks
        if (type == TFbRows::TType::Text &&
            Win1252::appendAsciiOneLine(line, rows.TextBytes(field)))
            return;
        break;
    case K::Proper:
        if (rows.IsNull(field))
            return;
        if (type == TFbRows::TType::Text) {
            const QByteArrayView bytes = rows.TextBytes(field);
            // Proper-casing works on characters, so only pure ASCII may be widened byte by byte;
            // other text is decoded by Value at the end.
            if (isAsciiBytes(bytes)) {
                line += Win1252::fromUnicode(Win1252::oneLineField(
                    ProperCaseName(QString::fromLatin1(bytes.data(), bytes.size()))));
                return;
            }
        }
        break;
    default:
        break;
    }
    line += Win1252::fromUnicode(formatValue(column, rows.Value(field)));
}
} // namespace

// Streams the rows from the client library and writes them once the last one has come. An error
// while fetching therefore arises before a single byte has gone to the file, at the price of
// holding the whole text in memory.
void WriteStatementRows(QIODevice &file, std::span<const TExportColumn> columns,
                        const QSqlDatabase &db, const TlvExportData::TStatement &statement,
                        const std::function<void(int)> &progress)
{
    QStringList names;
    const std::unique_ptr<TFbRows> rows = TlvExportData::OpenRows(db, statement, names);
    // No direct reader for this connection: the rows are read through the ordinary query and
    // written by the function above.
    if (!rows) {
        WriteTabDelimited(file, columns, TlvExportData::ReadStatement(db, statement), progress);
        return;
    }
    // The lines are made as the rows come and kept until the last one (the
    // progress needs the count), then written in chunks of about 64 KiB.
    QByteArray lines;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            lines += '\t';
        // The header bytes are copied as they are, while the other route converts them from
        // Latin-1. Both agree as long as the header texts in the tables stay plain ASCII.
        lines += columns[c].header;
    }
    lines += "\r\n";
    std::vector<qsizetype> ends; // where each row's line ends
    QList<int> fields;
    for (const TExportColumn &c : columns) {
        int f = -1;
        // The search ignores case and stops at the first match, so with two result fields of the
        // same name the first one is used.
        for (int i = 0; i < names.size() && f < 0; ++i)
            if (names.at(i).compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
                f = i;
        fields << f;
    }
    while (rows->Next()) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                lines += '\t';
            appendValue(lines, columns[c], *rows, fields.at(qsizetype(c)));
        }
        lines += "\r\n";
        // Stores the offset just behind the line's CR LF, which lets the text be written later in
        // whole lines.
        ends.push_back(lines.size());
    }
    qsizetype written = 0;
    const auto writeTo = [&](qsizetype end) {
        // Writes the bytes from the last written position up to end. As written starts at 0, the
        // first call takes the header along.
        if (file.write(lines.constData() + written, end - written) != end - written)
            throw std::runtime_error(file.errorString().toStdString());
        written = end;
    };
    // An export without rows still gives a file with its header and counts as successful.
    if (ends.empty()) {
        writeTo(lines.size()); // the header alone
        return;
    }
    const int count = int(ends.size());
    for (int r = 0; r < count; ++r) {
        const qsizetype end = ends[size_t(r)];
        // With a header of 200 bytes and rows of 100, the first write comes at the 654th row, when
        // 65600 bytes have gathered; the 653rd reaches only 65500. The last row forces out the
        // remainder.
        if (end - written >= 64 * 1024 || r + 1 == count)
            writeTo(end);
        if (progress)
            progress((r + 1) * 100 / count);
    }
}

// Covers the names of the current committee without regard to the cycle. The lambda holds calendar
// by reference, which is sound because writeExport calls it before returning.
TResult WriteNamesExport(const TCalendar &calendar, const QString &fileName)
{
    return writeExport(calendar, fileName, NamesKind, [&calendar] {
        return TlvExportData::NamesExportStatement(calendar.OptData().GetLastOrg());
    });
}

TResult WriteContributorsExport(const TCalendar &calendar, const QString &fileName)
{
    return writeExport(calendar, fileName, ContributorsKind, [&calendar] {
        // The cycle window is computed when the statement is built, so an exception from the
        // calendar is caught and reported by writeExport.
        QDateTime from, to;
        CycleWindow(calendar, from, to);
        return TlvExportData::ContributorsExportStatement(calendar.OptData().GetLastOrg(), from,
                                                          to);
    });
}

TResult Write5ContributionsExport(const TCalendar &calendar, const QString &fileName)
{
    return writeExport(calendar, fileName, CCECKind, [&calendar] {
        QDateTime from, to;
        CycleWindow(calendar, from, to);
        return TlvExportData::CCECExportStatement(calendar.OptData().GetLastOrg(), from, to);
    });
}

TResult WriteFilteredExport(const TCalendar &calendar, const QString &fileName,
                            const TlvExportData::TFilterCriteria &criteria)
{
    // criteria the statement cannot take are refused before the file is touched
    const QString refusal = TlvExportData::CheckFilterCriteria(criteria);
    // The refusal takes the same route as a failed export, so it is logged and shown with the
    // message of this kind, and the file that was to be replaced stays.
    if (!refusal.isEmpty())
        return reportFailure(calendar, FilteredKind, refusal);
    return writeExport(calendar, fileName, FilteredKind, [&calendar, criteria] {
        return TlvExportData::FilteredExportStatement(calendar.OptData().GetLastOrg(), criteria);
    });
}

void ExportNames(const TCalendar &calendar)
{
    // The braces fill TDialog in order: default name, use of the remembered file, title and home
    // folder. Here the remembered file comes first and a relative default is left as it is.
    runExport(calendar, {"tlvnames.txt", true, "Export data", false}, &WriteNamesExport);
}

void ExportContributors(const TCalendar &calendar)
{
    runExport(calendar, {"tlvexport.txt", true, "Export data", true}, &WriteContributorsExport);
}

void Export5Contributions(const TCalendar &calendar)
{
    // Does not offer the remembered file of the other exports; the dialog starts with this default
    // name in the home folder each time.
    runExport(calendar, {"CCECExport.txt", false, "Export $5 Contributions", true},
              &Write5ContributionsExport);
}

bool ConfirmSaveName(const QString &fileName)
{
    if (QFileInfo::exists(fileName))
        return true; // the file dialog has asked before replacing it
    // Any answer but Yes gives false, and runExport then stops before a file is created.
    return MessageDlg(QDir::toNativeSeparators(fileName) +
                          QStringLiteral("\rThis file does not exist.\rDo you want to create it?"),
                      TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes;
}

QString TextFileFilter()
{
    return QStringLiteral("Text files (*.txt *.TXT);;All Files (*)");
}

} // namespace TlvExports
