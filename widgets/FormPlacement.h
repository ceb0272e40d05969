#pragma once
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>

class QMainWindow;
class QWidget;

// Window placement in the settings file: section "Window_" + class name, plus
// "_" + number when the number is not 0, with the keys Left, Top, Width, Height.
// A child window of the main window's work area is placed through its frame.
namespace TlvPlacement {

QString SectionName(const QString &className, int number);

// The bounds a window gets from saved values, so that the user can see it: a width
// or height below 1 keeps the window's own; the window with its frame is made no
// larger than the area and moved as little as needed to lie wholly inside it.
// Any int is accepted (a settings file may hold absurd numbers).
QRect BringInside(int left, int top, int width, int height, const QSize &ownSize, const QRect &area,
                  const QMargins &frame = QMargins());
// Of the areas (the screens' available areas), the one holding the largest part of
// the rectangle; the first when it lies in none of them. An empty rectangle when
// there are no areas.
QRect AreaFor(int left, int top, int width, int height, const QList<QRect> &areas);
// The same by an explicit class name (for a window whose saved section keeps a
// name other than its class).
void SaveFormPlacement(QWidget *form, const QString &className, int number);
bool RestoreFormPlacement(QWidget *form, const QString &className, int number);
// Fits the window into an area of the given size with 30 pixels to spare at the
// right and bottom.
void FitInto(QWidget *form, int areaWidth, int areaHeight);
// The saved placement of a list window; without one, the window fitted into the
// main window's client area it sits in.
void RestoreOrFitInto(QWidget *form, const QString &className, int number);

// "Window_" + the form's class name, + "_" + number when number is not 0.
QString FormSection(const QWidget *form, int number);

// Writes Left, Top, Width and Height of the form (of its MDI frame when it sits
// in one) to the form's section; a child window placed through these routines
// that is maximised or minimised writes the bounds of its normal state.
void SaveFormPlacement(QWidget *form, int number);
// Applies each of Left, Top, Width and Height found in the form's section; true
// when at least one of them is there (false: the caller fits the window itself).
bool RestoreFormPlacement(QWidget *form, int number);

// Fits a child window (its MDI frame) into the main window's client area,
// leaving 30 pixels free at the right and the bottom.
void FitIntoClientArea(QWidget *form);

// The main window's placement in the section "Window".
void LoadWindowPlacement(QMainWindow *window);
void SaveWindowPlacement(const QMainWindow *window);

} // namespace TlvPlacement
