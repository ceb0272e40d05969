/*
 * Gives list windows their shared life cycle. A derived window calls MarkOpen once it is made, the
 * first show restores its placement, and closing saves the placement, clears the shared pointer
 * and deletes the window. That pointer and the lookups are held by reference, so both must outlive
 * the window.
 */
#include "ListWindow.h"

#include "ButtonMnemonics.h"
#include "FormPlacement.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>

TListWindow::TListWindow(const TListParts &parts, const QString &placementName,
                         QPointer<TListWindow> &openOne, QWidget *parent)
    : QWidget(parent), m_lookups(parts.lookups), m_placementName(placementName), m_openOne(openOne)
{
    setAttribute(Qt::WA_DeleteOnClose);
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    // the frame goes with the list (its close closes the list first)
    connect(CloseButton, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    // "&Close" is the window's cancel button: Escape presses it
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works while the focus is in this window or its children, so other windows in the work
    // area do not react to it.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, CloseButton, &QPushButton::click);
    TlvMnemonics::GiveButtonsTheirLetters(this);
}

TListWindow::~TListWindow()
{
    // Covers a window deleted without being closed. The comparison keeps the entry of another
    // window that has since taken the place.
    if (m_openOne == this)
        m_openOne = nullptr;
}

void TListWindow::MarkOpen()
{
    m_openOne = this;
}

void TListWindow::PrintRows(TListingKind kind, TRecordSet *rows)
{
    if (IListingPrinter *print = TlvPrintHooks::ListingPrinter())
        print->PrintListing(m_lookups, this, kind, windowTitle(), rows);
}

void TListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    // Set once, so a window hidden and shown again stays where the user moved it.
    m_placed = true;
    TlvPlacement::RestoreOrFitInto(this, m_placementName, 0);
}

void TListWindow::closeEvent(QCloseEvent *event)
{
    TlvPlacement::SaveFormPlacement(this, m_placementName, 0);
    // Deletion follows the close later, so the pointer is cleared now and a closing window is not
    // taken for the open one.
    if (m_openOne == this)
        m_openOne = nullptr;
    QWidget::closeEvent(event);
}
