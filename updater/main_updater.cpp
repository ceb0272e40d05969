#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("TallivoUpdate"));
    QLabel window(QStringLiteral("Tallivo Update"));
    window.setWindowTitle(QStringLiteral("Tallivo Update"));
    window.resize(480, 320);
    window.show();
    return app.exec();
}
