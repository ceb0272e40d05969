/*
 * Forwards four data module routines to callbacks held in one shared THooks, passing the module
 * itself along.
 */
#include "ExchangeHooks.h"

#include "DataModule.h"

namespace TlvExchangeHooks {
namespace {
THooks &hooks()
{
    static THooks h;
    return h;
}
} // namespace

void Set(THooks value)
{
    // Replaces the whole set at once, so a callback left empty in value switches its routine off
    // even if one was installed before.
    hooks() = std::move(value);
}

const THooks &Get()
{
    return hooks();
}
} // namespace TlvExchangeHooks

void Tdm::ExportNames()
{
    if (const auto &h = TlvExchangeHooks::Get().exportNames)
        h(*this);
}

void Tdm::ExportContributors()
{
    if (const auto &h = TlvExchangeHooks::Get().exportContributors)
        h(*this);
}

void Tdm::Export5Contributions()
{
    if (const auto &h = TlvExchangeHooks::Get().export5Contributions)
        h(*this);
}

void Tdm::Import5Contributions(const QString &fileName)
{
    if (const auto &h = TlvExchangeHooks::Get().import5Contributions)
        h(*this, fileName);
}
