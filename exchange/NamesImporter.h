#pragma once
#include "QuestionFormUnit.h"
#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TLookups;

// The tab-delimited names import without its window: loads the file into a
// staging table in memory, then adds each name or, when the committee has it,
// asks whether to replace it. All names of one import are written in one
// database transaction: an error keeps none of them, a Cancel keeps those done.
class TNamesImporter
{
public:
    // The staging table's columns and sizes, in order.
    struct TStagingColumn
    {
        const char *name;
        int size;
    };
    static const std::vector<TStagingColumn> &StagingColumns();

    // What the window shows; each is optional.
    struct TView
    {
        std::function<void()> clearLog;
        std::function<void(const QString &)> addLog; // AddLogLine
        std::function<void(const QString &)> setMessage;
        std::function<void(int)> setProgress;
        std::function<void(bool running)> setRunning; // Import and Close off, Cancel on
        std::function<bool()> cancelRequested;
        // Lets the window's events run between records (its Cancel button among
        // them); by default only what needs no user input runs.
        std::function<void()> processEvents;
        std::function<QuestionAnswer(const QString &)> ask; // AskQuestion by default
    };

    TNamesImporter(TLookups &lookups, TView view);

    // The whole import; Done also after a Cancel, Failed after an error (shown).
    TResult ImportFile(const QString &fileName);

    // The lines of the log of the last import.
    const QStringList &LogLines() const { return m_log; }
    // Where the log was saved.
    QString LogFileName() const;

    // Cuts a line at its first TAB: the field, and the rest after the TAB; false
    // when the line is used up.
    static bool NextTabField(QString &rest, QString &field, bool &more);

private:
    using TRecord = std::vector<QString>; // by staging column

    void AddLogLine(const QString &text);
    void LoadWorkTable(const QString &text);
    TRecord ReadImportLine(const QString &line, int recordNumber) const;
    void processRecords(int &n, int &added, int &updated, int &errors, bool &cancelledByAnswer);
    QString messageText(int n, int added, int updated, int errors) const;
    void saveLog();

    TLookups &m_lookups;
    TView m_view;
    QStringList m_log;
    std::vector<int> m_columnOfPosition; // staging column of each header position, -1 ignored
    std::vector<TRecord> m_work;
};
