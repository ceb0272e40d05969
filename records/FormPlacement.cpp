#include "FormPlacement.h"

#include "DataModule.h"
#include "IniFile.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {
const QString WindowSection = QStringLiteral("Window");
const QString KeyLeft = QStringLiteral("Left");
const QString KeyTop = QStringLiteral("Top");
const QString KeyWidth = QStringLiteral("Width");
const QString KeyHeight = QStringLiteral("Height");
const QString KeyMaximized = QStringLiteral("Maximized");

// The widget whose geometry is the window's: the MDI frame around a child form.
const QWidget *frameOf(const QWidget *form)
{
    if (auto *sub = qobject_cast<const QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

QWidget *frameOf(QWidget *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

void writeBounds(TIniFile &ini, const QString &section, const QRect &r)
{
    ini.WriteInteger(section, KeyLeft, r.x());
    ini.WriteInteger(section, KeyTop, r.y());
    ini.WriteInteger(section, KeyWidth, r.width());
    ini.WriteInteger(section, KeyHeight, r.height());
}

// Each key that exists replaces its part of r; true when any did.
bool readBounds(const TIniFile &ini, const QString &section, QRect &r)
{
    bool any = false;
    auto apply = [&](const QString &key, auto setter) {
        if (ini.ValueExists(section, key)) {
            setter(ini.ReadInteger(section, key, 0));
            any = true;
        }
    };
    int left = r.x(), top = r.y(), width = r.width(), height = r.height();
    apply(KeyLeft, [&](int v) { left = v; });
    apply(KeyTop, [&](int v) { top = v; });
    apply(KeyWidth, [&](int v) { width = v; });
    apply(KeyHeight, [&](int v) { height = v; });
    r = QRect(left, top, width, height);
    return any;
}
} // namespace

namespace TlvPlacement {

QString FormSection(const QWidget *form, int number)
{
    QString section =
        QStringLiteral("Window_") + QString::fromLatin1(form->metaObject()->className());
    if (number != 0)
        section += QLatin1Char('_') + QString::number(number);
    return section;
}

void SaveFormPlacement(const QWidget *form, int number)
{
    TIniFile ini(Tdm::GetIniFileName());
    writeBounds(ini, FormSection(form, number), frameOf(form)->geometry());
}

bool RestoreFormPlacement(QWidget *form, int number)
{
    const TIniFile ini(Tdm::GetIniFileName());
    QWidget *frame = frameOf(form);
    QRect r = frame->geometry();
    if (!readBounds(ini, FormSection(form, number), r))
        return false;
    frame->setGeometry(r);
    return true;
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
    const TIniFile ini(Tdm::GetIniFileName());
    if (ini.ReadBool(WindowSection, KeyMaximized, false)) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    QRect r = window->geometry();
    if (readBounds(ini, WindowSection, r))
        window->setGeometry(r);
}

void SaveWindowPlacement(const QMainWindow *window)
{
    if (window->isMinimized())
        return;
    TIniFile ini(Tdm::GetIniFileName());
    if (window->isMaximized()) {
        ini.WriteBool(WindowSection, KeyMaximized, true);
        for (const QString &key : {KeyLeft, KeyTop, KeyWidth, KeyHeight})
            ini.DeleteKey(WindowSection, key);
        return;
    }
    ini.WriteBool(WindowSection, KeyMaximized, false);
    writeBounds(ini, WindowSection, window->geometry());
}

} // namespace TlvPlacement
