#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class TTestWorld;
struct TScheduleRows;

// Books for the period report tests: names with every address column and
// transactions with memo, benefit mark and candidate, written straight to the
// tables (a failed statement ends the test program).

// A NAMELIST row in SPRINGDALE, KV. Null QVariants write nulls.
void AddReportName(QSqlDatabase &db, const QString &filerId, int nameId, int nameTypeId,
                   const QString &name, const QString &zip, const QVariant &occupation = {},
                   const QVariant &employer = {},
                   const QString &address1 = QStringLiteral("12 ELM ST"),
                   const QVariant &address2 = {});

// A TRANSACT row; master 0 settles nothing (the row's own id), nameId invalid
// writes a row without a name.
void AddReportRow(QSqlDatabase &db, const QString &filerId, int transId, const QDateTime &date,
                  int debit, int credit, Money amount, int master = 0, const QVariant &nameId = 4,
                  const QString &memo = {}, const QString &benefit = {},
                  const QVariant &candidateId = {});

// The report books, names and rows (the committee itself is not written):
// 1 "DOE, JANE", 2 "CITIZENS FOR GOOD ROADS", 3 a bank, 4 a vendor, and
// eighteen transactions from 06/01/2012 to 06/01/2014.
void AddReportExampleBooks(QSqlDatabase &db, const QString &filerId);

// The main window's start on the report books: the committee "123-4567" (a
// political action committee, "Friends of Roads") with AddReportExampleBooks,
// written through the world's data module and stopped again, then the settings
// that open it at start without the splash.
void AddReportBooksCommittee(TTestWorld &world);

// The transaction numbers of a schedule's rows, in the schedule's order; none for a
// schedule that is not there.
QList<int> ScheduleIds(const TScheduleRows *schedule);
