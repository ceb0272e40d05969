#pragma once
#include "DataPart.h"
#include "Result.h"

#include <QStringList>
#include <QVariantMap>

// Columns of ORGS in the table's order (the only names the committee writer accepts).
const QStringList &OrgColumns();
// Required columns of a committee row.
const QStringList &OrgRequiredColumns();

// The committee rows: whether a filer id is taken, the defaults of a new row, the
// stamps of every post, and the writer the committee window saves through.
class TCommitteeStore : public TDataPart
{
public:
    explicit TCommitteeStore(const TDataContext &context) : TDataPart(context) {}

    // A committee with this filer id exists.
    bool FilerIDExists(const QString &filerId) const;
    static void cdsOrgNewRecord(QVariantMap &row);
    static void cdsOrgBeforePost(QVariantMap &row);
    // One transaction; the committee data set is read again and stands on the row.
    // Columns outside ORGS are Refused; a missing required value, a text the table
    // cannot hold (TextCheck, naming the column and its width) or a database error
    // is shown after "Error posting data: " and Failed. Done says whether the row
    // was inserted or changed.
    TResult SaveOrgRow(const QVariantMap &fields, bool inserting);
};
