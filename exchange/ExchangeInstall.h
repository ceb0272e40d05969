#pragma once
#include "Services.h"

// The exchange library's routines the data module calls by name: the exports and
// the $5 import. The program installs one as the exchange service at start.
class TExchangeRoutines : public IExchange
{
public:
    void ExportNames(Tdm &dm) override;
    void ExportContributors(Tdm &dm) override;
    void Export5Contributions(Tdm &dm) override;
    void Import5Contributions(Tdm &dm, const QString &fileName) override;
};
