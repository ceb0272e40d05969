#pragma once
#include "EditRow.h"
#include "Result.h"

#include <QObject>
#include <QString>

class TLookups;

// One name being entered or changed: its row, the checks of a save (texts the
// database cannot hold, duplicate, address, city, zip, required fields) and the write. Runs without
// a window.
class TNameEditor : public QObject
{
    Q_OBJECT
public:
    struct TProblem
    {
        QString message;
        QString field; // the field whose control takes the focus; empty for none
        bool errorBox = false;
    };

    explicit TNameEditor(TLookups &lookups, QObject *parent = nullptr);

    TEditRow &Row() { return m_row; }
    // A new name of the type (nameId -1) or the open committee's name nameId, of
    // whatever type it is. Throws TDbError when it cannot be read.
    void OpenName(int nameType, int nameId);
    // Puts the text into NAME in capitals, starting a new row first when none is open.
    void SetInitialName(const QString &text);

    int NameType() const { return m_nameType; }
    // The name being edited; -1 for a new name until it is saved.
    int NameID() const { return m_nameId; }
    // OK saves when this holds: a new row, or a changed one.
    bool HasChanges() const { return m_row.Inserting() || m_row.Modified(); }

    // Refused: a check failed; Failed: the database refused the write. Either has
    // been shown to the user (a failed check in an error box when the problem says
    // so) and *problem tells which field to go to. Done refreshes the open lists.
    TResult SaveName(TProblem *problem);

    void Cancel() { m_row.Cancel(); }

    // The label of a field in the name entry window (empty for fields it does not show).
    static QString FieldLabel(const QString &field);

private:
    bool check(TProblem *problem);

    TLookups &m_lookups;
    TEditRow m_row;
    int m_nameType = -1;
    int m_nameId = -1;
};
