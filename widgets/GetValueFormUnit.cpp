/*
 * Builds a one-value input dialog and keeps it sized to its title. An invisible spacer at the foot
 * of the layout carries the title's width, so the layout itself asks for enough room. Title and
 * font changes arrive through changeEvent and lead to fitTitle, which sizes the spacer, then the
 * dialog, then centres it.
 */
#include "GetValueFormUnit.h"

#include "WidgetInteraction.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

TGetValueForm::TGetValueForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GetValueForm"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setBuddy(Edit1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addWidget(buttons);
    // the dialog's own layout is narrower than most titles: the title would be cut
    m_titleRoom = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout->addItem(m_titleRoom);
    setWindowTitle(QStringLiteral("Get Value"));
    fitTitle();
}

void TGetValueForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange)
        fitTitle();
}

void TGetValueForm::fitTitle()
{
    // The spacer is null until the constructor has made it, and a change event may come earlier.
    if (!m_titleRoom)
        return;
    m_titleRoom->changeSize(TitleRoomWidth(windowTitle(), font()), 0, QSizePolicy::Fixed,
                            QSizePolicy::Minimum);
    // A layout does not notice changeSize by itself; without these two calls sizeHint below would
    // still give the old width.
    layout()->invalidate();
    layout()->activate();
    resize(sizeHint().expandedTo(minimumSizeHint()));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}
