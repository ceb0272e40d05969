/*
 * Turns a tab-delimited text file into added or updated names. ImportFile drives it: the header
 * line is mapped to staging columns, LoadWorkTable converts every remaining line in memory, and
 * processRecords then writes the names in one transaction. The order matters, since ReadImportLine
 * relies on m_columnOfPosition and processRecords on m_work. A record with missing data or an
 * unknown type is logged, counted and skipped, while a field that cannot be converted throws and
 * ends the import in ImportFile's catch block. Log lines collect in m_log, which is written to
 * disk at the end of both a finished and a failed run.
 */
#include "NamesImporter.h"

#include "AppPaths.h"
#include "DataModule.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "IndexStatistics.h"
#include "NameUtil.h"
#include "NamesImportStore.h"
#include "SaveFile.h"
#include "TextCheck.h"
#include "UserInteraction.h"
#include "Win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace {

// Indexes into a TRecord and into StagingColumns, so the order here must match that list entry for
// entry; a column inserted in just one of them would shift the values after it.
enum Col {
    cType,
    cName,
    cAddress1,
    cAddress2,
    cCity,
    cState,
    cZip,
    cPhone,
    cOccupation,
    cEmployer,
    cPacId,
    cFaxPhone,
    cEmail,
    cUser1,
    cUser2,
    cUser3,
    cUser4,
    cAffiliation,
    cLastName,
    cFirstName,
    cSuffix,
    cMiddleName,
};

// An error that ends the import: its text is shown and logged.
struct TImportError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A database error carries its text in message(). The others are read as UTF-8, which is what
// toStdString produced when a TImportError was built.
QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const TDbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

// The next line of text from pos on (CR, LF or CR LF end a line); false at the end.
bool nextLine(const QString &text, qsizetype &pos, QString &line)
{
    // Text that ends with a line break gives no extra empty line: "A", CR LF, "B", CR LF has size
    // 6, the second call leaves pos at 6, and the third returns false. A blank line in between
    // does come back, as an empty line.
    if (pos >= text.size())
        return false;
    qsizetype end = pos;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') &&
           text.at(end) != QLatin1Char('\n'))
        ++end;
    line = text.mid(pos, end - pos);
    pos = end;
    if (pos < text.size() && text.at(pos) == QLatin1Char('\r')) {
        // CR LF is taken as a pair; otherwise the LF would end a second, empty line and count as a
        // record.
        ++pos;
        if (pos < text.size() && text.at(pos) == QLatin1Char('\n'))
            ++pos;
    } else if (pos < text.size()) {
        ++pos; // LF
    }
    return true;
}

} // namespace

const std::vector<TNamesImporter::TStagingColumn> &TNamesImporter::StagingColumns()
{
    // The name is matched against the header line and the size is the number of characters kept. A
    // file may give the columns in another order, but records are stored in this one.
    static const std::vector<TStagingColumn> columns = {
        {"TYPE", 2},        {"NAME", 50},        {"ADDRESS1", 40}, {"ADDRESS2", 40},
        {"CITY", 20},       {"STATE", 5},        {"ZIP", 10},      {"PHONE", 14},
        {"OCCUPATION", 50}, {"EMPLOYER", 50},    {"PACID", 20},    {"FAXPHONE", 14},
        {"EMAIL", 30},      {"USER1", 10},       {"USER2", 10},    {"USER3", 10},
        {"USER4", 10},      {"AFFILIATION", 15}, {"LASTNAME", 50}, {"FIRSTNAME", 50},
        {"SUFFIX", 50},     {"MIDDLENAME", 25},
    };
    return columns;
}

TNamesImporter::TNamesImporter(TLookups &lookups, TView view)
    : m_lookups(lookups), m_view(std::move(view))
{
    // processRecords calls ask without testing it, so it must be set here; the other callbacks are
    // tested before each use.
    if (!m_view.ask)
        m_view.ask = [](const QString &q) { return AskQuestion(q, QuestionButton::All); };
}

QString TNamesImporter::LogFileName() const
{
    return Tdm::GetDataFolder() + QStringLiteral("log/Import.log");
}

bool TNamesImporter::NextTabField(QString &rest, QString &field, bool &more)
{
    // more remembers that a TAB was just cut, so that an empty last field still counts. "A", TAB,
    // "B", TAB gives "A", "B" and then an empty field with more turned false; the next call
    // returns false.
    if (rest.isEmpty() && !more)
        return false;
    const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        field = rest;
        rest.clear();
        more = false;
    } else {
        field = rest.left(tab);
        rest = rest.mid(tab + 1);
        more = true;
    }
    return true;
}

void TNamesImporter::AddLogLine(const QString &text)
{
    // Kept here even when no window listens, since saveLog writes m_log.
    m_log << text;
    if (m_view.addLog)
        m_view.addLog(text);
}

TNamesImporter::TRecord TNamesImporter::ReadImportLine(const QString &line, int recordNumber) const
{
    const auto &columns = StagingColumns();
    TRecord record(columns.size());
    QString rest = line, field;
    // An empty line gives no fields at all, so its record stays empty and is later skipped for
    // missing data.
    bool more = !line.isEmpty();
    size_t position = 0;
    while (NextTabField(rest, field, more)) {
        const size_t at = position++;
        // Tested before the position is checked, so surplus TABs at the end of a line do no harm;
        // only a field with text beyond the header's last position ends the import. If the header
        // names a column twice, the later field that isn't empty wins.
        if (field.isEmpty())
            continue;
        if (at >= m_columnOfPosition.size())
            throw TImportError(QStringLiteral("Record %1 has more fields than the header line.")
                                   .arg(recordNumber)
                                   .toStdString());
        const int column = m_columnOfPosition[at];
        if (column < 0)
            continue;
        // One pair of enclosing quotes is taken off: "AB" in quotes becomes AB. The length test
        // leaves a field of just two quotes as it is, and quotes inside the text stay.
        if (field.size() >= 3 && field.startsWith(QLatin1Char('"')) &&
            field.endsWith(QLatin1Char('"')))
            field = field.mid(1, field.size() - 2);
        // Composing first joins a letter and a separate accent into one character, which
        // Windows-1252 may have where it lacks the lone accent.
        const QString value =
            TextCheck::UpperWin1252(field.normalized(QString::NormalizationForm_C));
        bool ok = true;
        // The encoded bytes are dropped; the call is made for ok alone, which turns false when a
        // character has no place in Windows-1252. Control characters are refused as well by the
        // loop below.
        Win1252::fromUnicode(value, &ok);
        for (const QChar c : value)
            if (c.unicode() < 0x20)
                ok = false;
        if (!ok)
            throw TImportError(QStringLiteral("Error converting field %1 with value \"%2\"")
                                   .arg(QLatin1String(columns[column].name), field)
                                   .toStdString());
        // Too long a value is cut without a log line: a ZIP of 12 characters keeps its first 10.
        record[column] = value.left(columns[column].size);
    }
    return record;
}

void TNamesImporter::LoadWorkTable(const QString &text)
{
    m_work.clear();
    qsizetype pos = 0;
    QString line;
    int recordNumber = 0;
    while (nextLine(text, pos, line)) {
        // Numbering starts at 1 with the line after the header, and processRecords counts the same
        // way, so both name a record by the same number.
        m_work.push_back(ReadImportLine(line, ++recordNumber));
        // pos is already past the line just read, so the last line gives 100. The size can't be
        // zero here, as nextLine found a line.
        if (m_view.setProgress)
            m_view.setProgress(int(pos * 100 / text.size()));
    }
}

QString TNamesImporter::messageText(int n, int added, int updated, int errors) const
{
    // The transaction count is fixed text, since this import writes names only.
    return QStringLiteral("Record: %1  Names Added:%2  Names Updated:%3  Transactions Added:0  "
                          "Errors:%4")
        .arg(n)
        .arg(added)
        .arg(updated)
        .arg(errors);
}

void TNamesImporter::processRecords(int &n, int &added, int &updated, int &errors,
                                    bool &cancelledByAnswer)
{
    TNamesImportStore store(m_lookups.tlvdb(), m_lookups.OptData().GetLastOrg());
    // Covers the whole loop. An exception leaves without reaching Commit, so none of the names
    // written so far are kept.
    TDbTransaction transaction(m_lookups.tlvdb());
    store.Open();
    enum class TAll { Ask, Yes, No } all = TAll::Ask;
    const int count = int(m_work.size());
    for (TRecord &r : m_work) {
        // Checked before n goes up, so a cancelled import counts only the records it dealt with.
        // The break leads to the Commit below, which keeps them.
        if (m_view.cancelRequested && m_view.cancelRequested())
            break;
        ++n;
        // The status already counts this record in n, but its outcome shows only with the next
        // record or in the closing totals.
        if (m_view.setMessage)
            m_view.setMessage(messageText(n, added, updated, errors));
        if (m_view.setProgress)
            m_view.setProgress(n * 100 / count);
        // Without a window's own handler, user input is held back, so no click can start something
        // else in the middle of the transaction.
        if (m_view.processEvents)
            m_view.processEvents();
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        // Parts are joined only when NAME itself is empty: SMITH, JOHN, Q and JR become "SMITH,
        // JOHN Q, JR". Together they can exceed the NAME column, hence the cut.
        if (r[cName].isEmpty() && !r[cLastName].isEmpty()) {
            QString name = r[cLastName];
            if (!r[cFirstName].isEmpty())
                name += QStringLiteral(", ") + r[cFirstName];
            if (!r[cMiddleName].isEmpty())
                name += QLatin1Char(' ') + r[cMiddleName];
            if (!r[cSuffix].isEmpty())
                name += QStringLiteral(", ") + r[cSuffix];
            r[cName] = name.left(StagingColumns()[cName].size);
        }
        // Must follow the joining above, or records that give only the name's parts would be
        // refused. ADDRESS2, PHONE and the other columns may stay empty.
        if (r[cName].isEmpty() || r[cAddress1].isEmpty() || r[cCity].isEmpty() ||
            r[cState].isEmpty() || r[cZip].isEmpty()) {
            AddLogLine(QStringLiteral("Record %1 has missing data.  Skipping.").arg(n));
            ++errors;
            continue;
        }
        const int type = NameTypeCodeToID(r[cType]);
        if (type < 0) {
            AddLogLine(QStringLiteral("Record %1 is of invalid type (\"%2\").  Skipping.")
                           .arg(n)
                           .arg(r[cType]));
            ++errors;
            continue;
        }
        // Gathers the store's import columns by name. A column the file doesn't have goes in as an
        // empty string, just like an empty field.
        QVariantMap values;
        for (const QString &c : TNamesImportStore::ImportColumns()) {
            const auto &columns = StagingColumns();
            for (size_t i = 0; i < columns.size(); ++i)
                if (c == QLatin1String(columns[i].name))
                    values.insert(c, r[i]);
        }
        // A name counts as existing only under the same type, and it is compared as upper-cased
        // and cut to size by the staging step.
        const auto existing = store.Find(type, r[cName]);
        if (!existing) {
            store.Insert(type, values);
            AddLogLine(QStringLiteral("Added name ") + r[cName]);
            ++added;
            continue;
        }
        // After Yes to All this is true and after No to All false, in both cases without a
        // question. A name that isn't replaced adds to none of the counters and gets no log line.
        bool replace = all == TAll::Yes;
        if (all == TAll::Ask) {
            const QVariantMap &e = existing->values;
            const auto text = [&e](const char *c) { return e.value(QLatin1String(c)).toString(); };
            // The stored name and address come first, the imported ones after the question, so the
            // user can compare the two.
            const QStringList lines = {
                text("NAME"),
                text("ADDRESS1"),
                text("ADDRESS2"),
                text("CITY") + QStringLiteral(", ") + text("STATE") + QStringLiteral("  ") +
                    text("ZIP"),
                QStringLiteral(" already exists in names table."),
                QString(),
                QStringLiteral("Replace with imported name?"),
                r[cName],
                r[cAddress1],
                r[cAddress2],
                r[cCity] + QStringLiteral(", ") + r[cState] + QStringLiteral("  ") + r[cZip],
            };
            switch (m_view.ask(lines.join(QLatin1Char('\r')))) {
            case QuestionAnswer::Yes:
                replace = true;
                break;
            case QuestionAnswer::YesToAll:
                replace = true;
                all = TAll::Yes;
                break;
            case QuestionAnswer::No:
                break;
            case QuestionAnswer::NoToAll:
                all = TAll::No;
                break;
            case QuestionAnswer::Cancel:
                cancelledByAnswer = true;
                // Cancel keeps the names written before this question, so they must be committed
                // before leaving. The flag makes ImportFile leave out the totals and the closing
                // status.
                transaction.Commit();
                return;
            }
        }
        if (replace) {
            store.Update(existing->nameId, type, values);
            AddLogLine(QStringLiteral("Updated name ") + r[cName]);
            ++updated;
        }
    }
    transaction.Commit();
}

void TNamesImporter::saveLog()
{
    // The folder has to exist before the log file in it can be opened.
    TlvPaths::MakeFolders(Tdm::GetDataFolder() + QStringLiteral("log"));
    // the log names contributors: a new one is the owner's only
    TSaveFile file(LogFileName(), TSaveFile::TNewFile::Private);
    bool saved = false;
    if (file.open(QIODevice::WriteOnly)) {
        QByteArray bytes;
        for (const QString &line : m_log)
            bytes += Win1252::fromUnicode(line) + "\r\n";
        // Counts as saved only when every byte was written and the commit succeeded; a short write
        // skips the commit and reports the error.
        saved = file.device().write(bytes) == bytes.size() && file.commit();
    }
    if (saved)
        ShowMessage(QStringLiteral("Log saved to file: ") +
                    QDir::toNativeSeparators(LogFileName()));
    else
        ShowMessage(QStringLiteral("The log could not be saved to ") +
                    QDir::toNativeSeparators(LogFileName()) + QStringLiteral(": ") +
                    file.errorString());
}

TResult TNamesImporter::ImportFile(const QString &fileName)
{
    m_log.clear();
    if (m_view.clearLog)
        m_view.clearLog();
    QFile file(fileName);
    // An unreadable file ends here, before setRunning, so the window's buttons never change and no
    // log is saved.
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = QStringLiteral("File error: ") + file.errorString();
        ShowMessage(reason);
        return TResult::failed(reason);
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (m_view.setRunning)
        m_view.setRunning(true);
    if (m_view.setMessage)
        m_view.setMessage(QStringLiteral("Reading import file."));

    int n = 0, added = 0, updated = 0, errors = 0;
    bool cancelledByAnswer = false;
    TResult result = TResult::done();
    // Everything that can throw once setRunning(true) was called belongs inside, so that the
    // window is released again after an error.
    try {
        const QString text = Win1252::decodeTextFile(bytes);
        qsizetype pos = 0;
        QString header;
        // With an empty file the header stays empty: each staging column gets a warning, no record
        // is processed and the totals are zero.
        nextLine(text, pos, header);
        // line 1: the column of each position
        m_columnOfPosition.clear();
        QStringList ignored;
        QList<bool> named(int(StagingColumns().size()), false);
        QString rest = header, field;
        bool more = !header.isEmpty();
        while (NextTabField(rest, field, more)) {
            // Letter case doesn't matter, but the rest must match exactly: "zip" finds ZIP, while
            // a name with a space or quotes around it is ignored.
            const QString upper = field.toUpper();
            int column = -1;
            for (size_t i = 0; i < StagingColumns().size(); ++i)
                if (upper == QLatin1String(StagingColumns()[i].name))
                    column = int(i);
            // Ignored fields get an entry too, or the later positions would slip. NAME, FOO, CITY
            // gives 1, -1, 4.
            m_columnOfPosition.push_back(column);
            if (column < 0)
                ignored << field;
            else
                named[column] = true;
        }
        if (!ignored.isEmpty()) {
            AddLogLine(QStringLiteral("WARNING: Import fields that will be ignored on import:"));
            for (const QString &f : ignored)
                AddLogLine(QStringLiteral("   ") + f);
        }
        for (size_t i = 0; i < StagingColumns().size(); ++i)
            if (!named[int(i)])
                AddLogLine(QStringLiteral("WARNING: ignoring work table column ") +
                           QLatin1String(StagingColumns()[i].name) +
                           QStringLiteral(" not found in import data."));
        // All lines are converted before the first one is written, so a bad field anywhere ends
        // the import before the database is changed.
        LoadWorkTable(text.mid(pos));
        processRecords(n, added, updated, errors, cancelledByAnswer);
        if (!cancelledByAnswer) {
            // A stop by the Cancel button still gets its totals; only the closing status differs.
            const bool cancelled = m_view.cancelRequested && m_view.cancelRequested();
            AddLogLine(QString());
            AddLogLine(QStringLiteral("Records processed: %1").arg(n));
            AddLogLine(QStringLiteral("Names Added:%1").arg(added));
            AddLogLine(QStringLiteral("Names Updated:%1").arg(updated));
            AddLogLine(QStringLiteral("Transactions Added:0"));
            AddLogLine(QStringLiteral("Errors:%1").arg(errors));
            if (m_view.setMessage)
                m_view.setMessage(cancelled ? QStringLiteral("Import Cancelled.")
                                            : QStringLiteral("Import Complete."));
        }
        if (added > 0) // many new names: the engine's figures for its plans again
            TIndexStatistics::RefreshWhenStale(m_lookups.tlvdb());
        // Open windows need a refresh only when a name was actually written.
        if (added + updated > 0)
            m_lookups.RefreshOpenWindows();
    } catch (const std::exception &e) {
        const QString reason = errorText(e);
        m_lookups.WriteLog(QStringLiteral("Import in Error. ") + reason);
        if (m_view.setMessage)
            m_view.setMessage(QStringLiteral("Import in Error."));
        MessageDlg(reason, TMsgKind::Error, TMsgButton::Ok);
        AddLogLine(QStringLiteral("Import in Error.  No names were saved."));
        result = TResult::failed(reason);
    }
    // The staged records are released after success and error alike.
    m_work.clear();
    if (m_view.setRunning)
        m_view.setRunning(false);
    // Comes after setRunning(false), so the buttons are already back to normal when its message is
    // shown.
    saveLog();
    return result;
}
