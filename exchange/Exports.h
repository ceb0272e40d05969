#pragma once
#include "ExportStatements.h"
#include "Result.h"

#include <QByteArray>
#include <QIODevice>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <span>

class TCalendar;

// The tab-delimited export files: the names list, the contributors of the cycle
// with their totals, the $5 qualifying contributions and the filtered list. Each
// is one statement (data/ExportStatements.h) written by one writer.
namespace TlvExports {

// How a column's value is written.
enum class TColumnKind {
    Text,      // as stored
    Proper,    // through ProperCaseName
    Currency,  // two decimals, no grouping: 1250.00, -25.00
    Float,     // up to 15 significant digits: 1250, 1250.5
    Timestamp, // "MM/dd/yyyy", then " HH:mm:ss" unless midnight
    TypeCode,  // the name type's code from NAMETYPEID ("U" outside 1..8)
    LastName,  // the parts of NAME (SplitName)
    FirstName,
    MiddleName,
    Suffix,
};

struct TExportColumn
{
    const char *header; // as the file's first line spells it
    const char *field;  // the statement's column the value comes from
    TColumnKind kind = TColumnKind::Text;
    bool proper = false; // the name parts through ProperCaseName
};

std::span<const TExportColumn> NamesColumns();
std::span<const TExportColumn> ContributorsColumns();
std::span<const TExportColumn> CCECColumns();
std::span<const TExportColumn> FilteredColumns();

// One value as the files write it (TAB, CR and LF become blanks).
QString FormatValue(const TExportColumn &column, const TlvExportData::TRows &rows, int row);

// Writes the header line and every row (Windows-1252, CR LF); progress gets
// rows-written * 100 / row-count after each row. Throws std::runtime_error when
// the device refuses a write.
void WriteTabDelimited(QIODevice &file, std::span<const TExportColumn> columns,
                       const TlvExportData::TRows &rows,
                       const std::function<void(int percent)> &progress = {});

// Writes the statement's rows as WriteTabDelimited does. Where the connection reads
// them straight through the client library (TlvExportData::OpenRows), each row is
// written as it is fetched, without a QVariant per value; progress then follows the
// lines as they go to the device.
void WriteStatementRows(QIODevice &file, std::span<const TExportColumn> columns,
                        const QSqlDatabase &db, const TlvExportData::TStatement &statement,
                        const std::function<void(int percent)> &progress = {});

// The cycle window of the exports: the election cycle's first day up to the day
// after its last.
void CycleWindow(const TCalendar &calendar, QDateTime &from, QDateTime &toExclusive);

// The writing routines: create the file (an existing one replaced), read the
// rows, write them under the status window, then say "Data exported
// successfully.". Failures are shown as the export's message and returned.
TResult WriteNamesExport(const TCalendar &calendar, const QString &fileName);
TResult WriteContributorsExport(const TCalendar &calendar, const QString &fileName);
TResult Write5ContributionsExport(const TCalendar &calendar, const QString &fileName);
TResult WriteFilteredExport(const TCalendar &calendar, const QString &fileName,
                            const TlvExportData::TFilterCriteria &criteria);

// The menu's exports: the save dialog, the writing routine, ExportFile kept.
void ExportNames(const TCalendar &calendar);
void ExportContributors(const TCalendar &calendar);
void Export5Contributions(const TCalendar &calendar);

// The save dialogs' question: asks before replacing a file (when replace is set)
// and before creating one that does not exist; false when the user says no.
bool ConfirmSaveName(const QString &fileName);

// The text-file filter of the export dialogs.
QString TextFileFilter();

} // namespace TlvExports
