#pragma once
#include <QList>
#include <QString>
#include <QVariant>

// What LookupValue found: a row, no row, or a request outside the allowed
// tables and columns (nothing read).
enum class TLookupStatus { Found, NotFound, Refused };

// The windows that let a user add a name. The records layer installs them
// (Tdm::SetNameDialogs); without them no name can be added.
class TNameDialogs
{
public:
    virtual ~TNameDialogs() = default;
    // "Select Name Type" with the allowed types; the chosen type, or -1 when cancelled.
    virtual int SelectNameType(const QList<int> &nameTypes) = 0;
    // The name entry window for a new name of the type, its name preset; the new
    // NAMEID when the user saved it, otherwise -1.
    virtual int EnterNewName(int nameTypeId, const QString &name) = 0;
};

// Columns of ORGS in the table's order (the only names the committee writer accepts).
const QStringList &OrgColumns();
// Required columns of a committee row.
const QStringList &OrgRequiredColumns();
