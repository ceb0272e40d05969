#pragma once
#include <span>

class TMainForm;

// One item of the main menu. The menu is built from one table of these, in menu
// order; an item's place in the tree is its depth (0: a top-level menu).
struct TMenuItemDef
{
    using THandler = void (TMainForm::*)();

    int depth;
    const char *name;    // object name of the item (nullptr: none)
    const char *caption; // nullptr: a separator
    int tag;             // 0 untouched, 1 needs an open committee, 2 exploratory only,
                         // 3 not for candidate committees
    bool visible;
    int helpContext; // 0: none
    const char *shortcut = nullptr;
    const char *hint = nullptr;
    // What the item does; nullptr for a submenu, or for a command whose window is
    // not part of the program yet (the item then stays disabled).
    THandler handler = nullptr;
    // The child window kind the command opens (it must be registered to enable it).
    const char *childKind = nullptr;
    // The transaction type the item enters, for the typed transaction commands.
    int transType = -1;
};

// The whole main menu, in order.
std::span<const TMenuItemDef> MainMenuTable();
