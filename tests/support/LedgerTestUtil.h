#pragma once
#include "DBLedger.h"

#include <QString>

// A click on the title of the field's cell, as the user makes it.
void ClickLedgerTitle(TDBLedger *ledger, const QString &field);
// The sort state of the field's cell (0 none, 1 up, 2 down).
int LedgerSortState(TDBLedger *ledger, const QString &field);
