#pragma once
#include "FilingHooks.h"
#include "PeriodReportOutput.h"
#include "PrintHooks.h"
#include "Services.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <type_traits>

// Installs one service (null: takes it out), leaving the others as they are.
template <class I> void SetService(I *TServices::*slot, std::type_identity_t<I> *service)
{
    TServices services = TlvServices::Get();
    services.*slot = service;
    TlvServices::Set(services);
}

// Installs services for the life of one test (or one fixture) through the same
// door the program uses, and puts back what was installed before when it goes.
class TServicesScope
{
public:
    TServicesScope() : m_saved(TlvServices::Get()) {}
    ~TServicesScope() { TlvServices::Set(m_saved); }
    TServicesScope(const TServicesScope &) = delete;
    TServicesScope &operator=(const TServicesScope &) = delete;

    template <class I> void set(I *TServices::*slot, std::type_identity_t<I> *service)
    {
        SetService(slot, service);
    }

private:
    TServices m_saved;
};

// A machine with these printers.
struct TFakePrinters : IPrinters
{
    QStringList names;
    explicit TFakePrinters(QStringList list = {}) : names(std::move(list)) {}
    QStringList InstalledPrinters() const override { return names; }
};

// A clock standing at one time.
struct TFakeClock : IClock
{
    QDateTime now;
    explicit TFakeClock(QDateTime at = {}) : now(std::move(at)) {}
    QDateTime Now() const override { return now; }
};

// Listings, reports and filings handed to the test's functions.
struct TFakeListingPrinter : IListingPrinter
{
    std::function<bool(TLookups &, QWidget *, TListingKind, const QString &, TRecordSet *)> print;
    bool PrintListing(TLookups &lookups, QWidget *window, TListingKind kind, const QString &title,
                      TRecordSet *rows) override
    {
        return print && print(lookups, window, kind, title, rows);
    }
};

struct TFakeReportOutput : IReportOutput
{
    std::function<void(const TReportParts &, QWidget *, const TPeriodReport &)> output;
    void OutputPeriodReport(const TReportParts &parts, QWidget *owner,
                            const TPeriodReport &report) override
    {
        if (output)
            output(parts, owner, report);
    }
};

struct TFakeFiling : IFiling
{
    std::function<bool(QWidget *, QString &, QString &)> credentials;
    std::function<void(const TFilingParts &, QWidget *, const TFilingRequest &, const TRenderPdf &)>
        file;
    bool AskCredentials(QWidget *owner, QString &userName, QString &password) override
    {
        return credentials && credentials(owner, userName, password);
    }
    void FileReport(const TFilingParts &parts, QWidget *owner, const TFilingRequest &request,
                    const TRenderPdf &renderPdf) override
    {
        if (file)
            file(parts, owner, request, renderPdf);
    }
};

// An update check with a fixed answer; counts the hand-overs asked for.
struct TFakeUpdates : IUpdates
{
    int available = 0;
    int runs = 0;
    explicit TFakeUpdates(int answer = 0) : available(answer) {}
    int UpdatesAvailable() override { return available; }
    void RunUpdater() override { ++runs; }
};

// A desktop that records the addresses it is given.
struct TFakeUrlOpener : IUrlOpener
{
    QList<QUrl> asked;
    bool opens = true;
    bool OpenUrl(const QUrl &url) override
    {
        asked << url;
        return opens;
    }
};
