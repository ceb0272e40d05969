#include "ExchangeInstall.h"

#include "CCECImportFormUnit.h"
#include "Exports.h"

void TExchangeRoutines::ExportNames(const TCalendar &calendar)
{
    TlvExports::ExportNames(calendar);
}

void TExchangeRoutines::ExportContributors(const TCalendar &calendar)
{
    TlvExports::ExportContributors(calendar);
}

void TExchangeRoutines::Export5Contributions(const TCalendar &calendar)
{
    TlvExports::Export5Contributions(calendar);
}

void TExchangeRoutines::Import5Contributions(TLogFile &log, const QString &fileName)
{
    // the import tells the user what it stored or why not; the menu has no next step
    (void)TlvCCECImport::Import5Contributions(log, fileName);
}
