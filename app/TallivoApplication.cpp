#include "TallivoApplication.h"

#include "DataModule.h"
#include "DbError.h"
#include "UserInteraction.h"

#include <QIcon>

#include <exception>

TTallivoApplication::TTallivoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tallivo"));
    // every window carries the program's icon
    Q_INIT_RESOURCE(app);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tallivo.png")));
}

bool TTallivoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleAppException(e);
    } catch (...) {
        HandleAppException(QStringLiteral("Unknown error"));
    }
    return false;
}

void HandleAppException(const QString &message)
{
    const QString text = QStringLiteral("App Exception: ") + message;
    if (g_dm)
        g_dm->WriteLog(text);
    ShowMessage(text);
}

void ReportSettingsSaveFailure(const QString &message, bool firstTime)
{
    if (firstTime)
        HandleAppException(message);
    else if (g_dm)
        g_dm->WriteLog(message);
}

void HandleAppException(const std::exception &e)
{
    const auto *db = dynamic_cast<const TDbError *>(&e);
    if (!db) {
        HandleAppException(QString::fromUtf8(e.what()));
        return;
    }
    // The user reads the words of the failure (for a lost connection: that the books
    // could not be written and the program must be started again), once; the log
    // keeps the engine's own text.
    ShowDbFailure(*db, QStringLiteral("App Exception: "));
}
