#pragma once
#include "PeriodReport.h"
#include "ReportRepository.h"

#include <QDate>
#include <vector>

// The period report the benchmarks run: a custom report of the bench committee,
// cycle start 01/01/2022, period 01/01/2023 to 06/30/2023 (the June 30 report).
TPeriodReport BenchPeriodReport(int committeeTypeId);
// Every statement its computation runs, in its order.
std::vector<TReportStatement> BenchPeriodReportStatements(const QSqlDatabase &db);
