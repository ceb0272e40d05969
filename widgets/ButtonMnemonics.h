#pragma once

class QWidget;

namespace TlvMnemonics {

// While the focus is in the window, Alt and the underlined letter of one of its
// visible, enabled buttons presses that button, also where the main window's menu
// bar has a menu under the same letter. A child window of the main window's work
// area shares the main window's shortcuts: without this the menu would take the
// letter (or Qt would find it ambiguous and press nothing). Lasts as long as the
// window.
void GiveButtonsTheirLetters(QWidget *window);

} // namespace TlvMnemonics
