#include "AppServices.h"
#include "DataModule.h"
#include "EngineExit.h"
#include "IniFile.h"
#include "MainFormUnit.h"
#include "TallivoApplication.h"
#include "TerminationSignals.h"
#include "UpdateSignature.h"
#include "WebUpdaterUnit.h"
#include "WidgetInteraction.h"

#ifdef TALLIVO_TEST_DRIVER
#include "TestDriver.h"
#endif

#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char **argv)
{
    // A request to end is caught from the start, however early it comes; the
    // engine is loaded first so that it never takes the signals back.
    TTerminationSignals::CatchEarly(&TlvEngine::LoadEngine);
    TTallivoApplication app(argc, argv);
    TWidgetInteraction interaction;
    SetUserInteraction(&interaction);
#ifdef TALLIVO_TEST_DRIVER
    TTestDriver driver; // test-only builds: answers and Next from the test
#endif
    TIniFile::SetSaveFailureHandler(ReportSettingsSaveFailure);
    // The key update components must be signed with (none: every update is refused).
    TWebUpdater::DefaultPublicKey = TlvSignature::PublicKeyFromBase64(TALLIVO_UPDATE_PUBLIC_KEY);
    // the printers, the exports, the printing and the filing windows the lower
    // libraries reach
    TAppServices services;

    // A request to end that comes during the start-up waits for the event loop;
    // when the process does not end by itself, the engine is detached and it ends.
    TTerminationSignals termination;
    termination.overdue = [](int sig) { TlvEngine::ExitNow(128 + sig); };
    int rc = 1;
    {
        auto window = std::make_unique<TMainForm>();
        if (!window->StartFailed()) {
            // should anything have set handlers of its own meanwhile
            termination.TakeSignals();
            // a library that ends the process (Qt on a lost display) detaches the engine first
            TlvEngine::GuardExit();
            QObject::connect(&termination, &TTerminationSignals::terminationRequested, window.get(),
                             &QWidget::close);
            // a window left over (the splash, a status window) does not keep the program
            QObject::connect(window.get(), &TMainForm::closed, &app, &QCoreApplication::quit);
            if (termination.Requested()) // while the window was being made
                QMetaObject::invokeMethod(window.get(), &QWidget::close, Qt::QueuedConnection);
            window->show();
            rc = app.exec();
        }
    }
    TlvEngine::EndGuard();
    TIniFile::SetSaveFailureHandler(nullptr);
    SetUserInteraction(nullptr);
    // a start the user ended may leave an attachment in the engine for up to a
    // minute, which ending the engine would wait for: nothing is open, the process
    // ends now
    if (Tdm::AttachmentLeftWaiting()) {
        std::fflush(nullptr);
        ::_exit(rc);
    }
    // the engine ended here, not by the clean-up at exit
    TlvEngine::DetachAll();
    return rc;
}
