#include "LedgerTestUtil.h"

#include <QTest>

void ClickLedgerTitle(TDBLedger *ledger, const QString &field)
{
    TDBLedgerCellDefItem *cell = ledger->FindCellDef(field);
    QVERIFY(cell);
    QTest::mouseClick(ledger->viewport(), Qt::LeftButton, {},
                      ledger->Core().TitleRect(cell).center());
}

int LedgerSortState(TDBLedger *ledger, const QString &field)
{
    return ledger->FindCellDef(field)->SortState();
}
