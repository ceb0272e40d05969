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
    // the import tells the user what it stored or why not; the menu has no next step
    (void)TlvCCECImport::Import5Contributions(dm, fileName);
}
