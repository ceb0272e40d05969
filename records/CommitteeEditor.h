#pragma once
#include "EditRow.h"

#include "Result.h"
#include "TypeCodes.h"

#include <QObject>

#include <QString>
#include <optional>

class TCommitteeStore;

// The committee being created or described: its row, the rules that follow its
// type, the checks of Finish and the save. Runs without a window; the
// properties window is a view of it.
class TCommitteeEditor : public QObject
{
    Q_OBJECT
public:
    enum class TPage { Committee, Additional, Chairman, Treasurer, Candidate, Designee };

    struct TProblem
    {
        QString message;
        TPage page;
        QString field; // the field whose control takes the focus
    };

    explicit TCommitteeEditor(TCommitteeStore &store, QObject *parent = nullptr);

    TEditRow &Row() { return m_row; }
    const TEditRow &Row() const { return m_row; }

    // A new committee with the defaults of a new row.
    void StartNew();
    // The committee with this filer id (throws TDbError; false when there is none).
    bool StartExisting(const QString &filerId);
    // The open committee: the current row of the committee data set, else LastOrg.
    bool StartCurrent();

    int CommitteeType() const;
    static bool ShowsCandidatePage(int committeeType);
    static bool IsBallotMeasure(int committeeType)
    {
        return committeeType == TCommitteeType::BallotMeasure;
    }

    // A ballot-measure committee with no choice yet supports the measure.
    void ApplyTypeRules();

    // The candidate and ballot-measure checks, in order; nothing when all pass.
    std::optional<TProblem> CheckFinish() const;

    // Writes the row: Done with what was written, a new committee (Inserted), a
    // changed one (Changed) or an unchanged one left alone (Nothing). A text the
    // database cannot hold is Refused, its message shown naming the field's label.
    // Failed has been shown to the user after "Error posting data: "; the row keeps
    // its state. A new committee's filer id that is not well formed or that another
    // committee has is refused, with its own message, before anything is written.
    // FailedField() names the field to go to either way.
    TResult Save();
    // What is wrong with a filer id given to a committee (nothing typed, not three
    // digits, a dash and four digits, or another committee's); empty when it is
    // fine. Throws TDbError when the committees cannot be read.
    static QString FilerIDProblem(const TCommitteeStore &store, const QString &filerId);
    // The label a field goes by in the messages of the window (empty when unknown).
    static QString FieldLabel(const QString &field);

    // Drops the changes of the row.
    void Cancel() { m_row.Cancel(); }

    // The field the last failed save was about (empty when it was the database).
    QString FailedField() const { return m_failedField; }

    QString FilerID() const { return m_row.Text(QStringLiteral("FILERID")).trimmed(); }

private:
    TCommitteeStore &m_store;
    TEditRow m_row;
    QString m_filerId; // the committee being described; empty for a new one
    QString m_failedField;
};
