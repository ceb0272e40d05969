/*
 * Puts the program's messages and file questions on screen as Qt dialogs. Each dialog takes its
 * parent from DialogOwner at the moment it opens. Message turns the abstract kind and buttons into
 * a QMessageBox, runs it, and turns the pressed button back into a result through one table.
 * MessageLines and TitleRoomWidth prepare text and width for it and can be used by other windows
 * as well.
 */
#include "WidgetInteraction.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

QString MessageLines(const QString &text)
{
    QString shown = text;
    // The pair goes first; otherwise "a\r\nb" would end up with two line breaks instead of one.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// For a title 120 pixels wide in a font 20 high the result is 120 + 4 * 2 * 20 = 280.
int TitleRoomWidth(const QString &title, const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // a title-bar button is about as wide as a line of the font is high, with
    // as much again around it; the icon counts as one button
    return fm.horizontalAdvance(title) + 4 * 2 * fm.height();
}

QWidget *DialogOwner()
{
    // A modal dialog comes first, because a box owned by a window beneath it could be blocked or
    // covered by it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

TMsgResult TWidgetInteraction::Message(TMsgKind kind, const QString &text, const QString &caption,
                                       TMsgButtons buttons)
{
    QMessageBox box(DialogOwner());
    switch (kind) {
    case TMsgKind::Plain:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case TMsgKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case TMsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QString title = caption;
    // An empty caption is replaced by one that fits the kind; a plain message takes the
    // application's name.
    if (title.isEmpty()) {
        switch (kind) {
        case TMsgKind::Information:
            title = QStringLiteral("Information");
            break;
        case TMsgKind::Confirmation:
            title = QStringLiteral("Confirm");
            break;
        case TMsgKind::Warning:
            title = QStringLiteral("Warning");
            break;
        case TMsgKind::Error:
            title = QStringLiteral("Error");
            break;
        case TMsgKind::Plain:
            title = QApplication::applicationName();
            break;
        }
    }
    box.setWindowTitle(title);
    box.setText(MessageLines(text));
    struct Pair
    {
        TMsgButton button;
        QMessageBox::StandardButton standard;
        const char *caption;
        TMsgResult result;
    };
    // One row ties together the button asked for, Qt's button and the result. The table is read to
    // choose the buttons, to set captions and to translate the answer, so a new button needs only
    // a row here. A null caption keeps Qt's own text.
    const Pair pairs[] = {
        {TMsgButton::Yes, QMessageBox::Yes, nullptr, TMsgResult::Yes},
        {TMsgButton::No, QMessageBox::No, nullptr, TMsgResult::No},
        {TMsgButton::Ok, QMessageBox::Ok, nullptr, TMsgResult::Ok},
        {TMsgButton::YesToAll, QMessageBox::YesToAll, "Yes to &All", TMsgResult::YesToAll},
        {TMsgButton::NoToAll, QMessageBox::NoToAll, "N&o to All", TMsgResult::NoToAll},
        {TMsgButton::Cancel, QMessageBox::Cancel, nullptr, TMsgResult::Cancel},
    };
    QMessageBox::StandardButtons std;
    for (const Pair &p : pairs)
        if (buttons.testFlag(p.button))
            std |= p.standard;
    // With no known button asked for, the box gets OK, and pressing it returns Ok through the
    // table.
    if (std == QMessageBox::NoButton)
        std = QMessageBox::Ok;
    box.setStandardButtons(std);
    // Captions can be set only after setStandardButtons, since button() gives null for a button
    // the box does not have.
    for (const Pair &p : pairs)
        if (p.caption && box.button(p.standard))
            box.button(p.standard)->setText(QString::fromLatin1(p.caption));
    // The box takes the width its own layout needs; a short message would leave
    // the title cut in the window manager's title bar.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(TitleRoomWidth(title, box.font()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    const int answer = box.exec();
    for (const Pair &p : pairs)
        if (answer == p.standard)
            return p.result;
    // Reached when the box ended without a button of the table: the most cautious answer on offer
    // is given, Cancel before No, and Ok when neither was there.
    return buttons.testFlag(TMsgButton::Cancel) ? TMsgResult::Cancel
           : buttons.testFlag(TMsgButton::No)   ? TMsgResult::No
                                                : TMsgResult::Ok;
}

// This and the two save choosers return an empty string when the user cancels.
QString TWidgetInteraction::ChooseOpenFileName(const QString &caption, const QString &dir,
                                               const QString &filter)
{
    return QFileDialog::getOpenFileName(DialogOwner(), caption, dir, filter);
}

QString TWidgetInteraction::ChooseSaveFileName(const QString &caption, const QString &dir,
                                               const QString &filter)
{
    return QFileDialog::getSaveFileName(DialogOwner(), caption, dir, filter);
}

QString TWidgetInteraction::ChooseSaveFileNameQuiet(const QString &caption, const QString &dir,
                                                    const QString &filter)
{
    // An existing file is accepted without the dialog's overwrite question, so the caller has to
    // deal with that case. The null pointer means that the chosen filter is not reported.
    return QFileDialog::getSaveFileName(DialogOwner(), caption, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void TWidgetInteraction::Beep()
{
    QApplication::beep();
}
