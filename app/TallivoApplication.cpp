#include "TallivoApplication.h"

#include "DataModule.h"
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
