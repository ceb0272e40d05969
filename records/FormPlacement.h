#pragma once
#include <QString>

class QMainWindow;
class QWidget;

// Window placement in the settings file. These services need widgets, so they
// live here and not in the data module.
namespace TlvPlacement {

// "Window_" + the form's class name, + "_" + number when number is not 0.
QString FormSection(const QWidget *form, int number);

// Writes Left, Top, Width and Height of the form (of its MDI frame when it sits
// in one) to the form's section.
void SaveFormPlacement(const QWidget *form, int number);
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
