#pragma once
#include "Result.h"
#include <QObject>
#include <QString>

class TRecordSet;
class TLookups;

// The open committee's names as the names list shows them: a range of name
// types (a tab), the order by name, the current name, and the delete with its
// checks. Runs without a window.
class TNamesList : public QObject
{
    Q_OBJECT
public:
    explicit TNamesList(TLookups &lookups, QObject *parent = nullptr);

    TRecordSet *Names() const { return cdsNames; }

    // The tab captions, tab 0 first.
    static QStringList TabCaptions();
    // Tab 0 shows every type (1 to 99), tab t the type t.
    void SetTab(int tab);
    int Low() const { return m_low; }
    int High() const { return m_high; }
    void SetAscending(bool ascending) { m_ascending = ascending; }
    bool Ascending() const { return m_ascending; }

    // Reads the list for the open committee, the type range and the order
    // (throws TDbError); the first name becomes current.
    void OpenNames();
    // Reads again and stands on the name that was current wherever it now is;
    // on the first name when it is gone.
    void RefreshNames();

    int CurrentNameID() const; // -1 when the list is empty
    int CurrentNameTypeID() const;
    QString CurrentName() const;

    // Deletes the current name after the in-use check and the user's Yes. Refused
    // when there is none, it is in use (said) or the user says No; Failed when the
    // database refuses (said).
    TResult DeleteName();

private:
    TLookups &m_lookups;
    TRecordSet *cdsNames;
    int m_low = 1;
    int m_high = 99;
    bool m_ascending = true;
};
