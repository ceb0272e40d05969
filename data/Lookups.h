#pragma once
#include "DataPart.h"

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

class TRecordSet;

// Names and reference rows: duplicate names, adding a name through the windows the
// records layer installs, keyed lookups of reference tables and office names.
class TLookups : public TDataPart
{
public:
    explicit TLookups(const TDataContext &context) : TDataPart(context) {}

    // NAMELIST rows of the open committee with exactly this name and type and another id.
    int CountDuplicateNames(const QString &name, int nameTypeId, int nameId) const;
    // Lets the user add a name (choosing its type first unless exactly one type is
    // given); the new NAMEID or -1.
    int AddName(const QString &name, const QList<int> &nameTypes);
    // Asks whether to add a typed name that is not in the list; the new NAMEID or -1.
    int OfferAddName(const QString &name, int nameTypeId);
    // The windows AddName shows; installed by the records layer, not owned.
    void SetNameDialogs(TNameDialogs *dialogs) { m_nameDialogs = dialogs; }
    TNameDialogs *NameDialogs() const { return m_nameDialogs; }
    // One keyed row of a reference table: the result column(s) of the row whose key
    // column(s) (";"-separated) equal keyValues (one value or a list). Only the
    // tables and columns of a fixed list are read; anything else is Refused with a
    // null result. Database errors pass to the caller.
    TLookupStatus LookupValue(const QString &table, const QString &keyFields,
                              const QVariant &keyValues, const QString &resultFields,
                              QVariant &result) const;
    // OfficeName and OfficeTerm of an office code row; empty and 0 when null or
    // missing; errors are shown ("OfficeLookup: ", "LookupTerm: ") and give the same.
    QString GetOfficeName(int officeId) const;
    int GetOfficeTerm(int officeId) const;
    // Calculated fields of the names exports read from NAMETYPEID and NAME: "Type"
    // (the name type code, "U" outside 1..8), and with splitName also LASTNAME,
    // FIRSTNAME, MIDDLENAME and SUFFIX (SplitName of NAME).
    static void AddNameExportFields(TRecordSet &set, bool splitName);

private:
    TNameDialogs *m_nameDialogs = nullptr;
};
