/*
 * Stores a window's position and size in the settings file and applies them again later. Save and
 * Restore both choose the widget through frameOf and the section through SectionName, so a window
 * must come with the same class name and number in both calls to find its values again.
 */
#include "FormPlacement.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace {
QWidget *frameOf(QWidget *form)
{
    // Inside an MDI area the subwindow carries the position; the form's own geometry is relative
    // to that frame.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}
// In the order of values[] in Restore, and spelled as Save writes them.
const char *const Keys[] = {"Left", "Top", "Width", "Height"};
} // namespace

QString TFormPlacement::SectionName(const QString &className, int number)
{
    QString section = QStringLiteral("Window_") + className;
    if (number != 0)
        section += QLatin1Char('_') + QString::number(number);
    return section;
}

void TFormPlacement::Save(QWidget *form, const QString &className, int number)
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

bool TFormPlacement::Restore(QWidget *form, const QString &className, int number)
{
    QWidget *w = frameOf(form);
    TIniFile ini(TlvPaths::IniFileName());
    const QString section = SectionName(className, number);
    bool any = false;
    // A missing key keeps the window's present value: with just Width stored as 500, the position
    // and the height stay as they are.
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

void TFormPlacement::FitInto(QWidget *form, int areaWidth, int areaHeight)
{
    QWidget *w = frameOf(form);
    QRect g = w->geometry();
    // The position is kept and the size gives way: at x 300 and width 800 in an area 1000 wide,
    // the width becomes 670 and the right edge 970.
    if (g.x() + g.width() > areaWidth)
        g.setWidth(areaWidth - g.x() - 30);
    if (g.y() + g.height() > areaHeight)
        g.setHeight(areaHeight - g.y() - 30);
    w->setGeometry(g);
}
