#pragma once
#include "PrintHooks.h"
#include "WindowParts.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class TRecordSet;

// What the accounts list and the names list have in common: a child window of
// the main window's work area of which at most one is open, kept in the settings
// file under its own name (restored when first shown, saved when closed), with a
// "&Close" button that Escape presses and that closes the window's frame, buttons
// whose underlined letters win over the main menu's while the window is active,
// and its rows printed through the program's listing printer.
class TListWindow : public QWidget
{
    Q_OBJECT
public:
    QPushButton *CloseButton = nullptr;

protected:
    // placementName: the window's section in the settings file; openOne: where the
    // open window of this kind is kept (set by MarkOpen, cleared at close).
    TListWindow(const TListParts &parts, const QString &placementName,
                QPointer<TListWindow> &openOne, QWidget *parent);
    ~TListWindow() override;

    // The window is made: it is the open one of its kind.
    void MarkOpen();
    // Prints the rows through the program's listing printer (nothing without one).
    void PrintRows(TListingKind kind, TRecordSet *rows);

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    TLookups &m_lookups;

private:
    QString m_placementName;
    QPointer<TListWindow> &m_openOne;
    bool m_placed = false;
};
