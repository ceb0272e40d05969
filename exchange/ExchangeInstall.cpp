#include "ExchangeInstall.h"

#include "ExchangeHooks.h"
#include "Exports.h"

namespace TlvExchange {
void Install()
{
    TlvExchangeHooks::THooks hooks;
    hooks.exportNames = &TlvExports::ExportNames;
    hooks.exportContributors = &TlvExports::ExportContributors;
    hooks.export5Contributions = &TlvExports::Export5Contributions;
    TlvExchangeHooks::Set(std::move(hooks));
}
} // namespace TlvExchange
