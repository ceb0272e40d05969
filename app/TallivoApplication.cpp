#include "TallivoApplication.h"

#include "DataModule.h"
#include "UserInteraction.h"

#include <exception>

TTallivoApplication::TTallivoApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tallivo"));
}

bool TTallivoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        HandleAppException(QString::fromUtf8(e.what()));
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
