#include "ExchangeInstall.h"

#include "CCECImportFormUnit.h"
#include "ExchangeHooks.h"
#include "Exports.h"

namespace TlvExchange {
void Install()
{
    TlvExchangeHooks::THooks hooks;
    hooks.exportNames = &TlvExports::ExportNames;
    hooks.exportContributors = &TlvExports::ExportContributors;
    hooks.export5Contributions = &TlvExports::Export5Contributions;
    hooks.import5Contributions = [](Tdm &dm, const QString &fileName) {
        // the import tells the user what it stored or why not; the menu has no next step
        (void)TlvCCECImport::Import5Contributions(dm, fileName);
    };
    TlvExchangeHooks::Set(std::move(hooks));
}
} // namespace TlvExchange
