#pragma once

// The statements that bring an older database up to the current revision,
// and the statements of the office-code refresh that runs at every start.
// They are data: the data module runs them in order, one transaction per step.

#include <QList>
#include <QString>
#include <QStringList>

struct TRevisionStep
{
    int revision;                    // step n runs when the revision read at start is below n
    QString ownTransactionStatement; // run first in a transaction of its own, failure ignored;
                                     // empty for every step but 6
    QStringList statements;          // run in the step's transaction, in order; the last one
                                     // records the revision ("UPDATE GLOBALCONTROL ...")
};

// Steps 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14 and 15 in ascending order.
const QList<TRevisionStep> &RevisionSteps();

// Run after the steps whenever the database was below the current revision:
// first the closing statement on its own, then the final one in a transaction.
QString RevisionClosingStatement();
QString RevisionFinalStatement();

// The refresh of the city offices (codes 5000 and above), in order.
QStringList OfficeCodeStatements();

// An index the program's queries need, checked at every start by its name and
// created when missing; the index it makes redundant (empty when none) is dropped.
struct TIndexStep
{
    QString name;
    QString create;
    QString supersedes;
};
const QList<TIndexStep> &IndexSteps();
