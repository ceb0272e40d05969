/*
 * Puts service objects into the empty slots of the global service table and takes them out again
 * when their owner goes. Each owner builds its parts, points a TServices at them and hands it to a
 * TServiceFill, which notes what it really placed. A change reads the whole table, edits the copy
 * and writes it back with Set.
 */
#include "AppServices.h"

#include "BackupUnit.h"
#include "CheckupFormUnit.h"
#include "ElectronicFilingFormUnit.h"
#include "ExchangeInstall.h"
#include "TLVReportPrinting.h"

#include <QPrinterInfo>

namespace {
// A TServices member missing from this list is neither filled nor cleared, so a new slot needs its
// line here.
template <class F> void forEachSlot(F &&f)
{
    f(&TServices::printers);
    f(&TServices::clock);
    f(&TServices::exchange);
    f(&TServices::backups);
    f(&TServices::checkup);
    f(&TServices::listings);
    f(&TServices::filing);
    f(&TServices::reportOutput);
    f(&TServices::updates);
    f(&TServices::urls);
}

class TMachinePrinters : public IPrinters
{
public:
    QStringList InstalledPrinters() const override { return QPrinterInfo::availablePrinterNames(); }
};
} // namespace

TServiceFill::TServiceFill(const TServices &own)
{
    TServices services = TlvServices::Get();
    forEachSlot([&](auto slot) {
        // m_filled stays null for a slot that was already taken, so the destructor passes it over.
        if (!(services.*slot) && own.*slot)
            services.*slot = m_filled.*slot = own.*slot;
    });
    TlvServices::Set(services);
}

TServiceFill::~TServiceFill()
{
    TServices services = TlvServices::Get();
    forEachSlot([&](auto slot) {
        if (m_filled.*slot && services.*slot == m_filled.*slot)
            services.*slot = nullptr;
    });
    TlvServices::Set(services);
}

// ---- the program's ------------------------------------------------------------------------

struct TAppServices::TParts
{
    TMachinePrinters printers;
    TExchangeRoutines exchange;
    TReportPrintingService printing;
    TFilingWindows filing;
};

TAppServices::TAppServices() : m_parts(std::make_unique<TParts>())
{
    TServices own;
    own.printers = &m_parts->printers;
    own.exchange = &m_parts->exchange;
    own.reportOutput = &m_parts->printing;
    own.listings = &m_parts->printing;
    own.filing = &m_parts->filing;
    m_fill = std::make_unique<TServiceFill>(own);
}

// m_fill is declared after m_parts and so destroyed first: the slots are emptied before the
// objects they point to go.
TAppServices::~TAppServices() = default;

// ---- the main window's --------------------------------------------------------------------

struct TWindowServices::TParts
{
    TBackupService backups;
    TCheckupService checkup;
};

TWindowServices::TWindowServices() : m_parts(std::make_unique<TParts>())
{
    TServices own;
    own.backups = &m_parts->backups;
    own.checkup = &m_parts->checkup;
    m_fill = std::make_unique<TServiceFill>(own);
}

TWindowServices::~TWindowServices() = default;
