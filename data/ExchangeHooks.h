#pragma once
#include <QString>
#include <functional>

class Tdm;

// The exports and the $5 import are routines of the data module, whose bodies
// live in the exchange library above it: the program installs them at start.
// With none installed a routine does nothing.
namespace TlvExchangeHooks {
struct THooks
{
    std::function<void(Tdm &)> exportNames;
    std::function<void(Tdm &)> exportContributors;
    std::function<void(Tdm &)> export5Contributions;
    std::function<void(Tdm &, const QString &fileName)> import5Contributions;
};
void Set(THooks hooks);
const THooks &Get();
} // namespace TlvExchangeHooks
