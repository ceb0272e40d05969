#include "DataModule.h"
#include "ElectronicFilingFormUnit.h"
#include "EngineExit.h"
#include "ExchangeInstall.h"
#include "IniFile.h"
#include "MainFormUnit.h"
#include "OptData.h"
#include "PrintHooks.h"
#include "TLVReport.h"
#include "TallivoApplication.h"
#include "TerminationSignals.h"
#include "WidgetInteraction.h"

#include <QPrinterInfo>
#include <memory>

int main(int argc, char **argv)
{
    TTallivoApplication app(argc, argv);
    TWidgetInteraction interaction;
    SetUserInteraction(&interaction);
    TIniFile::SetSaveFailureHandler(ReportSettingsSaveFailure);
    TOptData::InstalledPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    // The list and register windows print their listings through the reports.
    TlvPrintHooks::SetPrintListing(
        [](QWidget *window, TListingKind kind, const QString &title, TRecordSet *rows) {
            return g_dm && PrintWindowListing(*g_dm, window, kind, title, rows);
        });

    // The exports, imports and filing windows of the exchange library.
    TlvExchange::Install();
    TlvFilingWindows::Install([]() -> Tdm * { return g_dm; });

    // A request to end that comes during the start-up waits for the event loop;
    // when the process does not end by itself, the engine is detached and it ends.
    TTerminationSignals termination;
    termination.overdue = [](int sig) { TlvEngine::ExitNow(128 + sig); };
    int rc = 1;
    {
        auto window = std::make_unique<TMainForm>();
        if (!window->StartFailed()) {
            // the engine set its own handlers when it opened the database
            termination.TakeSignals();
            // a library that ends the process (Qt on a lost display) detaches the engine first
            TlvEngine::GuardExit();
            QObject::connect(&termination, &TTerminationSignals::terminationRequested, window.get(),
                             &QWidget::close);
            if (termination.Requested()) // while the window was being made
                QMetaObject::invokeMethod(window.get(), &QWidget::close, Qt::QueuedConnection);
            window->show();
            rc = app.exec();
        }
    }
    TlvEngine::EndGuard();
    TIniFile::SetSaveFailureHandler(nullptr);
    SetUserInteraction(nullptr);
    return rc;
}
