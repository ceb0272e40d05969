#pragma once
#include "UserInteraction.h"

class QFont;
class QWidget;

// A message's text as a window shows it: CR, LF and CR LF each break the line.
QString MessageLines(const QString &text);
// The least width of a small box whose title is this text, so that a window
// manager's title bar shows the title whole beside its icon and buttons: the
// title in bold at the font given, with room for four buttons of the title bar.
int TitleRoomWidth(const QString &title, const QFont &font);

// The window a message box or a file dialog is shown over: the dialog whose own
// modal loop is running (the box's loop runs inside it, so it outlives the box),
// else the program's main window while it is shown, else none. Never merely the
// active window: the splash or a status window may be freed by a timer or a
// finished step while the box's loop runs, and would take the box with it.
QWidget *DialogOwner();

// The interaction of the running program: message boxes and file dialogs.
class TWidgetInteraction : public TUserInteraction
{
public:
    TMsgResult Message(TMsgKind kind, const QString &text, const QString &caption,
                       TMsgButtons buttons) override;
    void Beep() override;

protected:
    QString ChooseOpenFileName(const QString &caption, const QString &dir,
                               const QString &filter) override;
    QString ChooseSaveFileName(const QString &caption, const QString &dir,
                               const QString &filter) override;
    QString ChooseSaveFileNameQuiet(const QString &caption, const QString &dir,
                                    const QString &filter) override;
};
