#include "ExchangeInstall.h"

#include "CCECImportFormUnit.h"
#include "Exports.h"

void TExchangeRoutines::ExportNames(Tdm &dm)
{
    TlvExports::ExportNames(dm);
}

void TExchangeRoutines::ExportContributors(Tdm &dm)
{
    TlvExports::ExportContributors(dm);
}

void TExchangeRoutines::Export5Contributions(Tdm &dm)
{
    TlvExports::Export5Contributions(dm);
}

void TExchangeRoutines::Import5Contributions(Tdm &dm, const QString &fileName)
{
    TlvCCECImport::Import5Contributions(dm, fileName);
}
