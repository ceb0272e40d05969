#include "IniFile.h"
#include "MainFormUnit.h"
#include "OptData.h"
#include "PrintHooks.h"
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
    // The listings of the list and register windows print nothing yet.
    TlvPrintHooks::SetPrintListing([](QWidget *, TListingKind, const QString &) {});

    int rc = 1;
    {
        auto window = std::make_unique<TMainForm>();
        if (!window->StartFailed()) {
            // installed after the database is open: the engine sets its own handlers then
            TTerminationSignals termination;
            QObject::connect(&termination, &TTerminationSignals::terminationRequested, window.get(),
                             &QWidget::close);
            window->show();
            rc = app.exec();
        }
    }
    TIniFile::SetSaveFailureHandler(nullptr);
    SetUserInteraction(nullptr);
    return rc;
}
