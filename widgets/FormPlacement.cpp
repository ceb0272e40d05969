/*
 * Saves windows' bounds to the ini file and puts them back where the user can reach them. A form
 * inside a QMdiSubWindow is handled through that frame, in coordinates of the work area; other
 * windows use screen coordinates. Restoring lays the saved values over the present bounds, then
 * placeVisibly() picks the area and BringInside() shrinks and shifts the rectangle into it.
 * Restoring or fitting a child also starts the tracking of its normal bounds, so this has to come
 * before the child is maximised if a later save is to find them.
 */
#include "FormPlacement.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
QWidget *frameOf(QWidget *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}
// The order is that of the values array in RestoreFormPlacement, and the names are those
// SaveFormPlacement writes.
const char *const Keys[] = {"Left", "Top", "Width", "Height"};
const char *const PropNormalBounds = "tlvNormalBounds";
const char *const PropTracked = "tlvNormalBoundsTracked";

// Keeps a child window's bounds in its normal state as a property of its frame: a
// child maximised (or minimised) in the work area is saved with the place and size
// it comes back to, not with the whole area (or an icon's).
class TNormalBoundsTracker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (auto *w = qobject_cast<QWidget *>(watched);
                w && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
                w->setProperty(PropNormalBounds, w->geometry());
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A child window's frame keeps its normal bounds from now on.
void trackNormalBounds(QWidget *w)
{
    // Restoring and fitting can both come here for one frame; the property keeps it to a single
    // filter.
    if (!qobject_cast<QMdiSubWindow *>(w) || w->property(PropTracked).toBool())
        return;
    w->setProperty(PropTracked, true);
    // The frame is the tracker's parent and deletes it.
    w->installEventFilter(new TNormalBoundsTracker(w));
    // A frame that is maximised or minimised now gets its first value from a later move, resize or
    // show in the normal state.
    if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        w->setProperty(PropNormalBounds, w->geometry());
}

// The bounds a window comes back to: a maximised or minimised child window's normal ones.
QRect normalBounds(const QWidget *w)
{
    if (qobject_cast<const QMdiSubWindow *>(w) &&
        (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
        const QRect normal = w->property(PropNormalBounds).toRect();
        // The property is missing when the frame was not tracked or not yet seen in its normal
        // state; the present geometry is used then.
        if (normal.isValid())
            return normal;
    }
    return w->geometry();
}

// The screens' available areas, the primary screen's first.
QList<QRect> screenAreas()
{
    QList<QRect> areas;
    // AreaFor falls back on the first entry, so the primary screen has to lead the list.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    return areas;
}

// The frame the window manager puts around a top-level window, once it has one.
QMargins frameMargins(const QWidget *w)
{
    const QRect g = w->geometry();
    const QRect f = w->frameGeometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

// Sets the saved bounds brought inside where the user can see them: the work area
// of the main window for a child window in it, else the screen that shows most of it.
void placeVisibly(QWidget *w, const int values[4])
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && sub->mdiArea()) {
        // A child's coordinates start at the viewport's corner, and so does its area. Its geometry
        // includes its own title bar, so no frame margins are passed.
        const QRect area(QPoint(0, 0), sub->mdiArea()->viewport()->size());
        w->setGeometry(
            TlvPlacement::BringInside(values[0], values[1], values[2], values[3], w->size(), area));
        trackNormalBounds(w);
        return;
    }
    const QRect area =
        TlvPlacement::AreaFor(values[0], values[1], values[2], values[3], screenAreas());
    // A top-level window's geometry leaves out the window manager's frame; the margins make room
    // for it, so that the title bar stays on the screen.
    w->setGeometry(TlvPlacement::BringInside(values[0], values[1], values[2], values[3], w->size(),
                                             area, frameMargins(w)));
}
} // namespace

namespace TlvPlacement {

// Shrinks the rectangle to the area first, then shifts it, since the range of positions depends on
// the final size. Widths and heights below 1 are replaced by the window's own. The sums are done
// in 64 bits because values read from a file can add up to more than an int holds.
QRect BringInside(int left, int top, int width, int height, const QSize &ownSize, const QRect &area,
                  const QMargins &frame)
{
    qint64 w = width >= 1 ? width : std::max(ownSize.width(), 1);
    qint64 h = height >= 1 ? height : std::max(ownSize.height(), 1);
    // With no area to fit into, the window goes to the origin, no larger than its own size.
    if (area.isEmpty())
        return QRect(QPoint(0, 0), QSize(int(std::min<qint64>(w, ownSize.width())),
                                         int(std::min<qint64>(h, ownSize.height()))));
    const qint64 maxW = std::max<qint64>(qint64(area.width()) - frame.left() - frame.right(), 1);
    const qint64 maxH = std::max<qint64>(qint64(area.height()) - frame.top() - frame.bottom(), 1);
    w = std::min(w, maxW);
    h = std::min(h, maxH);
    // the frame's left edge between the area's left edge and where its right edge
    // meets the area's right edge
    const qint64 minX = qint64(area.left()) + frame.left();
    // With an area 1000 wide from 0, margins of 8 and a width of 300, x runs from 8 to 692: a
    // saved 900 becomes 692, a saved -500 becomes 8. The max keeps the upper bound from falling
    // below the lower one, which std::clamp requires.
    const qint64 maxX = std::max(minX, qint64(area.left()) + area.width() - frame.right() - w);
    const qint64 minY = qint64(area.top()) + frame.top();
    const qint64 maxY = std::max(minY, qint64(area.top()) + area.height() - frame.bottom() - h);
    const qint64 x = std::clamp<qint64>(left, minX, maxX);
    const qint64 y = std::clamp<qint64>(top, minY, maxY);
    return QRect(int(x), int(y), int(w), int(h));
}

// Picks the area sharing the most surface with the rectangle. With screens spanning 0 to 1000 and
// 1000 to 2000, a window at 900 that is 300 wide overlaps them by 100 and 200, so the second is
// chosen. A tie keeps the earlier area, and no overlap at all gives the first.
QRect AreaFor(int left, int top, int width, int height, const QList<QRect> &areas)
{
    if (areas.isEmpty())
        return QRect();
    const qint64 l = left, t = top;
    // A missing size counts as one pixel, so the corner alone can still find its screen.
    const qint64 r = l + std::max(width, 1), b = t + std::max(height, 1);
    qint64 best = 0;
    QRect chosen = areas.first();
    for (const QRect &a : areas) {
        const qint64 ow =
            std::min<qint64>(r, qint64(a.left()) + a.width()) - std::max<qint64>(l, a.left());
        const qint64 oh =
            std::min<qint64>(b, qint64(a.top()) + a.height()) - std::max<qint64>(t, a.top());
        if (ow > 0 && oh > 0 && ow * oh > best) {
            best = ow * oh;
            chosen = a;
        }
    }
    return chosen;
}

QString SectionName(const QString &className, int number)
{
    QString section = QStringLiteral("Window_") + className;
    // Number 0 adds no suffix: "Window_TForm" for 0, "Window_TForm_2" for 2.
    if (number != 0)
        section += QLatin1Char('_') + QString::number(number);
    return section;
}

void SaveFormPlacement(QWidget *form, const QString &className, int number)
{
    QWidget *w = frameOf(form);
    TIniFile ini(TlvPaths::IniFileName());
    const QString section = SectionName(className, number);
    const QRect g = normalBounds(w);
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
    // A key missing from the file keeps the window's present value; a single key found is enough
    // for the window to be placed and the result to be true.
    int values[4] = {w->x(), w->y(), w->width(), w->height()};
    for (int i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(Keys[i]);
        if (ini.ValueExists(section, key)) {
            values[i] = ini.ReadInteger(section, key, values[i]);
            any = true;
        }
    }
    if (any)
        placeVisibly(w, values);
    else
        trackNormalBounds(w);
    return any;
}

// Only shrinks, and leaves the position as it is. In an area 800 wide, a frame at 100 that is 900
// wide gets a width of 670 and ends at 770, 30 short of the edge.
void FitInto(QWidget *form, int areaWidth, int areaHeight)
{
    QWidget *w = frameOf(form);
    QRect g = w->geometry();
    if (g.x() + g.width() > areaWidth)
        g.setWidth(areaWidth - g.x() - 30);
    if (g.y() + g.height() > areaHeight)
        g.setHeight(areaHeight - g.y() - 30);
    w->setGeometry(g);
    trackNormalBounds(w);
}

} // namespace TlvPlacement

// ---- by class name, and the main window ---------------------------------------------

namespace {
// The main window's section has no underscore or class name, so it cannot clash with one from
// SectionName().
const QString WindowSection = QStringLiteral("Window");
const QString KeyMaximized = QStringLiteral("Maximized");
// In the order of the values arrays below, which are indexed together with it.
const QString BoundKeys[] = {QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"),
                             QStringLiteral("Height")};

// The name comes from the meta-object, so a class without Q_OBJECT is saved under its base class's
// name, and renaming a class loses its saved placement.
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

// Fits the form only when nothing was saved for it and it sits in a work area; any other form
// keeps its bounds.
void RestoreOrFitInto(QWidget *form, const QString &className, int number)
{
    if (RestoreFormPlacement(form, className, number))
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (QMdiArea *area = sub ? sub->mdiArea() : nullptr)
        FitInto(form, area->viewport()->width(), area->viewport()->height());
}

void FitIntoClientArea(QWidget *form)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    const QSize area = sub->mdiArea()->viewport()->size();
    // Unlike FitInto, this also moves and enlarges: an 800 by 600 area gives 770 by 570 at the
    // corner. The lower limits keep a tiny work area from giving a zero or negative size.
    sub->setGeometry(0, 0, qMax(area.width() - 30, 100), qMax(area.height() - 30, 60));
    trackNormalBounds(sub);
}

void LoadWindowPlacement(QMainWindow *window)
{
    const TIniFile ini(TlvPaths::IniFileName());
    // Bounds are not read for a maximised window; its normal size stays what it was before this
    // call.
    if (ini.ReadBool(WindowSection, KeyMaximized, false)) {
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return;
    }
    // The state is cleared first, so that the bounds read and set below are those of a normal
    // window.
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
        placeVisibly(window, values);
}

void SaveWindowPlacement(const QMainWindow *window)
{
    // Nothing is written for a minimised window, so the placement saved before stays in force.
    if (window->isMinimized())
        return;
    TIniFile ini(TlvPaths::IniFileName());
    if (window->isMaximized()) {
        ini.WriteBool(WindowSection, KeyMaximized, true);
        // Bounds are kept only beside a false Maximized; leaving old ones here would pair them
        // with a state they do not belong to.
        for (const QString &key : BoundKeys)
            ini.DeleteKey(WindowSection, key);
        return;
    }
    ini.WriteBool(WindowSection, KeyMaximized, false);
    // Taken without the window manager's frame, the same measure placeVisibly() sets again.
    const QRect g = window->geometry();
    const int values[4] = {g.x(), g.y(), g.width(), g.height()};
    for (int i = 0; i < 4; ++i)
        ini.WriteInteger(WindowSection, BoundKeys[i], values[i]);
}

} // namespace TlvPlacement
