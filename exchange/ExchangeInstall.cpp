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
        TlvCCECImport::Import5Contributions(dm, fileName);
    };
    TlvExchangeHooks::Set(std::move(hooks));
}
} // namespace TlvExchange
