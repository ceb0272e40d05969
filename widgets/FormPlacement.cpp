#include "FormPlacement.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {
QWidget *frameOf(QWidget *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}
const char *const Keys[] = {"Left", "Top", "Width", "Height"};
} // namespace

namespace TlvPlacement {

QString SectionName(const QString &className, int number)
{
    QString section = QStringLiteral("Window_") + className;
    if (number != 0)
        section += QLatin1Char('_') + QString::number(number);
    return section;
}

void SaveFormPlacement(QWidget *form, const QString &className, int number)
{
    QWidget *w = frameOf(form);
    TIniFile ini(TlvPaths::IniFileName());
    const QString section = SectionName(className, number);
    const QRect g = w->geometry();
    ini.WriteInteger(section, QStringLiteral("Left"), g.x());
    ini.WriteInteger(section, QStringLiteral("Top"), g.y());
    ini.WriteInteger(section, QStringLiteral("Width"), g.width());
    ini.WriteInteger(section, QStringLiteral("Height"), g.height());
}

bool RestoreFormPlacement(QWidget *form, const QString &className, int number)
{
    QWidget *w = frameOf(form);
    TIniFile ini(TlvPaths::IniFileName());
    const QString section = SectionName(className, number);
    bool any = false;
    int values[4] = {w->x(), w->y(), w->width(), w->height()};
    for (int i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(Keys[i]);
        if (ini.ValueExists(section, key)) {
            values[i] = ini.ReadInteger(section, key, values[i]);
            any = true;
        }
    }
    if (any)
        w->setGeometry(values[0], values[1], values[2], values[3]);
    return any;
}

void FitInto(QWidget *form, int areaWidth, int areaHeight)
{
    QWidget *w = frameOf(form);
    QRect g = w->geometry();
    if (g.x() + g.width() > areaWidth)
        g.setWidth(areaWidth - g.x() - 30);
    if (g.y() + g.height() > areaHeight)
        g.setHeight(areaHeight - g.y() - 30);
    w->setGeometry(g);
}

} // namespace TlvPlacement

// ---- by class name, and the main window ---------------------------------------------

namespace {
const QString WindowSection = QStringLiteral("Window");
const QString KeyMaximized = QStringLiteral("Maximized");
const QString BoundKeys[] = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                             QStringLiteral("Height")};

QString classNameOf(const QWidget *form)
{
    return QString::fromLatin1(form->metaObject()->className());
}
} // namespace

namespace TlvPlacement {

QString FormSection(const QWidget *form, int number)
{
    return SectionName(classNameOf(form), number);
}

void SaveFormPlacement(QWidget *form, int number)
{
    SaveFormPlacement(form, classNameOf(form), number);
}

bool RestoreFormPlacement(QWidget *form, int number)
{
    return RestoreFormPlacement(form, classNameOf(form), number);
}

void FitIntoClientArea(QWidget *form)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    const QSize area = sub->mdiArea()->viewport()->size();
    sub->setGeometry(0, 0, qMax(area.width() - 30, 100), qMax(area.height() - 30, 60));
}

void LoadWindowPlacement(QMainWindow *window)
{
    const TIniFile ini(TlvPaths::IniFileName());
    if (ini.ReadBool(WindowSection, KeyMaximized, false)) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    const QRect g = window->geometry();
    int values[4] = {g.x(), g.y(), g.width(), g.height()};
    bool any = false;
    for (int i = 0; i < 4; ++i)
        if (ini.ValueExists(WindowSection, BoundKeys[i])) {
            values[i] = ini.ReadInteger(WindowSection, BoundKeys[i], values[i]);
            any = true;
        }
    if (any)
        window->setGeometry(values[0], values[1], values[2], values[3]);
}

void SaveWindowPlacement(const QMainWindow *window)
{
    if (window->isMinimized())
        return;
    TIniFile ini(TlvPaths::IniFileName());
    if (window->isMaximized()) {
        ini.WriteBool(WindowSection, KeyMaximized, true);
        for (const QString &key : BoundKeys)
            ini.DeleteKey(WindowSection, key);
        return;
    }
    ini.WriteBool(WindowSection, KeyMaximized, false);
    const QRect g = window->geometry();
    const int values[4] = {g.x(), g.y(), g.width(), g.height()};
    for (int i = 0; i < 4; ++i)
        ini.WriteInteger(WindowSection, BoundKeys[i], values[i]);
}

} // namespace TlvPlacement
