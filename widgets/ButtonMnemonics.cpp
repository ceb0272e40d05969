#include "ButtonMnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

class TButtonLetters : public QObject
{
public:
    explicit TButtonLetters(QWidget *window) : QObject(window), m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~TButtonLetters() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || !holds(watched))
            return false;
        QAbstractButton *button = buttonFor(key->key());
        if (!button)
            return false;
        if (type == QEvent::ShortcutOverride) {
            // the key comes as a key press instead of going to the menu bar
            key->accept();
            return true;
        }
        // as a button's own shortcut does
        if (button->focusPolicy() != Qt::NoFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        button->animateClick();
        return true;
    }

private:
    // The key goes to the window itself, a widget in it or the frame around it.
    bool holds(QObject *watched) const
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_window)
            return false;
        if (w == m_window || m_window->isAncestorOf(w))
            return true;
        auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
        return frame && w == frame;
    }

    QAbstractButton *buttonFor(int key) const
    {
        const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
        const QList<QAbstractButton *> buttons = m_window->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons) {
            // not the buttons of a dialog the window owns
            if (b->window() != m_window->window() || !b->isVisible() || !b->isEnabled())
                continue;
            if (QKeySequence::mnemonic(b->text()) == pressed)
                return b;
        }
        return nullptr;
    }

    QPointer<QWidget> m_window;
};

} // namespace

void TlvMnemonics::GiveButtonsTheirLetters(QWidget *window)
{
    new TButtonLetters(window);
}
