#pragma once
#include <QString>

class QWidget;

// Window placement in the settings file: section "Window_" + class name, plus
// "_" + number when the number is not 0, with the keys Left, Top, Width, Height.
// A child window of the main window's work area is placed through its frame.
namespace TFormPlacement {
QString SectionName(const QString &className, int number);
void Save(QWidget *form, const QString &className, int number);
// True when the section holds at least one of the four keys.
bool Restore(QWidget *form, const QString &className, int number);
// Fits the window into an area of the given size with 30 pixels to spare at the
// right and bottom.
void FitInto(QWidget *form, int areaWidth, int areaHeight);
} // namespace TFormPlacement
