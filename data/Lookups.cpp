// Names, lookups and formatting services of the data module.
#include "DataModule.h"
#include "DbError.h"
#include "UserInteraction.h"

#include <QSqlQuery>

int Tdm::GetOfficeTerm(int officeId)
{
    try {
        QSqlQuery q(m_db);
        DbPrepare(q, QStringLiteral("select OfficeTerm from OffCode where OfficeID = ?"));
        q.addBindValue(officeId);
        DbExec(q);
        if (q.next() && !q.value(0).isNull())
            return q.value(0).toInt();
        return 0;
    } catch (const TDbError &e) {
        ShowMessage(QStringLiteral("LookupTerm: ") + e.message());
        return 0;
    }
}
