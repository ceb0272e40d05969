#include "DataModule.h"
#include "TallivoApplication.h"
#include "WidgetInteraction.h"

#include <QLabel>
#include <QMainWindow>
#include <exception>

int main(int argc, char **argv)
{
    TTallivoApplication app(argc, argv);
    TWidgetInteraction interaction;
    SetUserInteraction(&interaction);

    Tdm module;
    try {
        if (module.DataModuleCreate() == Tdm::TStartResult::Fatal)
            return 1;
    } catch (const std::exception &e) {
        HandleAppException(QString::fromUtf8(e.what()));
    }
    try {
        module.OptData().Load();
    } catch (const std::exception &e) {
        HandleAppException(QString::fromUtf8(e.what()));
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tallivo"));
    window.setCentralWidget(new QLabel(QStringLiteral("Database: ") + module.DatabaseFile));
    window.resize(900, 600);
    window.show();
    const int rc = app.exec();
    SetUserInteraction(nullptr);
    return rc;
}
