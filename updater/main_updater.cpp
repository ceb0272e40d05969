#include "DownloadUpdateFormUnit.h"
#include "UpdateSignature.h"
#include "UserInteraction.h"
#include "WebUpdaterUnit.h"
#include "WidgetInteraction.h"

#ifdef TALLIVO_TEST_DRIVER
#include "TestDriver.h"
#endif

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("TallivoUpdate"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tallivo Updater"));
    TWidgetInteraction interaction;
    SetUserInteraction(&interaction);
#ifdef TALLIVO_TEST_DRIVER
    TTestDriver driver; // test-only builds: answers and Next from the test
#endif
    // The key update components must be signed with (none: every update is refused).
    TWebUpdater::DefaultPublicKey = TlvSignature::PublicKeyFromBase64(TALLIVO_UPDATE_PUBLIC_KEY);
    int rc = 0;
    try {
        const QStringList args = QCoreApplication::arguments();
        TDownloadUpdateForm window(args.size() > 1 ? args.at(1) : QString());
        window.show();
        rc = app.exec();
    } catch (const std::exception &e) {
        // the window could not be made (its private temporary folder, say)
        QMessageBox::critical(nullptr, QStringLiteral("Tallivo Updater"),
                              QString::fromLocal8Bit(e.what()));
        rc = 1;
    }
    SetUserInteraction(nullptr);
    return rc;
}
