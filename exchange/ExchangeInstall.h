#pragma once
#include "Services.h"

// The exchange library's routines the data module calls by name: the exports and
// the $5 import. The program installs one as the exchange service at start.
class TExchangeRoutines : public IExchange
{
public:
    void ExportNames(const TCalendar &calendar) override;
    void ExportContributors(const TCalendar &calendar) override;
    void Export5Contributions(const TCalendar &calendar) override;
    void Import5Contributions(TLogFile &log, const QString &fileName) override;
};
