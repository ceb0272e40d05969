/*
 * Lets tests work a ledger as a user sees it, by finding a field's cell definition and then
 * clicking its title, reading its sort state or measuring its texts against the space on screen.
 */
#include "LedgerTestUtil.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QTest>
#include <algorithm>

void ClickLedgerTitle(TDBLedger *ledger, const QString &field)
{
    TDBLedgerCellDefItem *cell = ledger->FindCellDef(field);
    // On failure QVERIFY marks the test failed and returns from this function only, so the caller
    // carries on.
    QVERIFY(cell);
    QTest::mouseClick(ledger->viewport(), Qt::LeftButton, {},
                      ledger->Core().TitleRect(cell).center());
}

int LedgerSortState(TDBLedger *ledger, const QString &field)
{
    return ledger->FindCellDef(field)->SortState();
}

QStringList LedgerCutTexts(TDBLedger *ledger)
{
    QStringList cut;
    const QFontMetrics fm(ledger->CellFont());
    const int client = ledger->viewport()->width();
    const int records = ledger->Model() ? ledger->Model()->rowCount() : 0;
    const TDBLedgerRowDefs &rows = ledger->RowDefs();
    for (int r = 0; r < rows.Count(); ++r) {
        const TDBLedgerCellDefs &cells = rows.Items(r)->CellDefs();
        for (int c = 0; c < cells.Count(); ++c) {
            const TDBLedgerCellDefItem *cell = cells.Items(c);
            if (!cell->Visible() || ledger->FieldColumn(cell->FieldName()) < 0)
                continue;
            // the cell's room inside the client area
            const int room = std::min(cell->Right() + 1, client) - (cell->Left() + 1);
            for (int record = 0; record < records; ++record) {
                const QString text = ledger->FieldText(record, cell->FieldName());
                // A cell from 10 to 109 in a client area 80 wide has min(110, 80) - 11 = 69 pixels
                // of room, so a text 66 wide needs 70 and is reported.
                const int needs = fm.horizontalAdvance(text) + 4;
                if (!text.isEmpty() && needs > room)
                    cut << QStringLiteral("%1: %2 (needs %3, has %4)")
                               .arg(cell->FieldName(), text)
                               .arg(needs)
                               .arg(room);
            }
        }
    }
    return cut;
}
