#pragma once
#include "DBLedger.h"

#include <QString>
#include <QStringList>

// A click on the title of the field's cell, as the user makes it.
void ClickLedgerTitle(TDBLedger *ledger, const QString &field);
// The sort state of the field's cell (0 none, 1 up, 2 down).
int LedgerSortState(TDBLedger *ledger, const QString &field);
// The texts of the model that a shown ledger would cut: for every record and
// every visible cell bound to a field, the text when its cell is narrower than
// the text at the painting font with 2 pixels either side, or when the cell
// reaches past the ledger's client area ("FIELD: text (needs n, has m)").
QStringList LedgerCutTexts(TDBLedger *ledger);
