#include "MainFormUnit.h"
#include "TallivoApplication.h"
#include "WidgetInteraction.h"

#include <memory>

int main(int argc, char **argv)
{
    TTallivoApplication app(argc, argv);
    TWidgetInteraction interaction;
    SetUserInteraction(&interaction);

    int rc = 1;
    {
        auto window = std::make_unique<TMainForm>();
        if (!window->StartFailed()) {
            window->show();
            rc = app.exec();
        }
    }
    SetUserInteraction(nullptr);
    return rc;
}
