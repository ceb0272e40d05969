/*
 * Holds the two filing hooks in function-local statics, built on first use, so one can be
 * installed during start-up whatever the initialisation order; the getters return references to
 * the stored hooks, not copies.
 */
#include "FilingHooks.h"

namespace {
TlvFilingHooks::TCredentialsHook &credentials()
{
    static TlvFilingHooks::TCredentialsHook hook;
    return hook;
}

TlvFilingHooks::TFileReportHook &fileReport()
{
    static TlvFilingHooks::TFileReportHook hook;
    return hook;
}
} // namespace

namespace TlvFilingHooks {

void SetCredentials(TCredentialsHook hook)
{
    credentials() = std::move(hook);
}

const TCredentialsHook &Credentials()
{
    return credentials();
}

void SetFileReport(TFileReportHook hook)
{
    fileReport() = std::move(hook);
}

const TFileReportHook &FileReport()
{
    return fileReport();
}

} // namespace TlvFilingHooks
