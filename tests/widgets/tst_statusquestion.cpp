// The status window and the question dialog that long loops use.
#include "GetValueFormUnit.h"
#include "ModalTestUtil.h"
#include "QuestionFormUnit.h"
#include "StatusFormUnit.h"
#include "UserInteraction.h"
#include "WidgetInteraction.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>

// Checks the status window, the question dialog, the AskQuestion function and the width that
// dialogs keep for their titles. A modal dialog blocks its caller, so the tests set up a WhenModal
// handler first, which inspects and answers the dialog while it is open. AskQuestion goes through
// the object installed by SetUserInteraction: a TScriptedInteraction records the question and
// gives a prepared answer, a TWidgetInteraction shows the real dialog. That object is a local of
// the test, so it is uninstalled before the test ends.
class tst_StatusQuestion : public QObject
{
    Q_OBJECT

private slots:
    void statusForm_starts_empty()
    {
        TStatusForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Status"));
        QCOMPARE(form.MessageText(), QString());
        QCOMPARE(form.PercentText(), QStringLiteral("0%"));
        QCOMPARE(form.Progress(), 0);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        // With no close button in the title bar, the user has no close box to dismiss the window
        // with while a loop is running.
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!form.isModal());
    }

    void statusForm_progress_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bar");
        QTest::newRow("45") << 45 << "45%" << 45;
        QTest::newRow("full") << 100 << "100%" << 100;
        QTest::newRow("zero") << 0 << "0%" << 0;
    }
    void statusForm_progress()
    {
        QFETCH(int, percent);
        QFETCH(QString, text);
        QFETCH(int, bar);
        TStatusForm form;
        form.show();
        form.SetMessage(QStringLiteral("Writing names"));
        form.SetProgress(percent);
        QCOMPARE(form.MessageText(), QStringLiteral("Writing names"));
        QCOMPARE(form.PercentText(), text);
        QCOMPARE(form.Progress(), bar);
        // The range ends at 100, so a percent is the bar's value without scaling.
        QCOMPARE(form.ProgressBar->maximum(), 100);
    }

    // A caller's loop gives a percent after each step: the window repaints at most
    // every 40 ms (and at 100%); a percent held back is shown once the event loop
    // runs again, the last one given.
    void statusForm_progressHeldBackIsShownLater()
    {
        TStatusForm form;
        form.show();
        // Nothing has been painted yet, so the first percent shows at once and starts the 40 ms
        // wait.
        form.SetProgress(10);
        QCOMPARE(form.ProgressBar->value(), 10);
        // These 47 calls run without returning to the event loop and have to fit into the 40 ms
        // after the repaint at 10, or the bar would move before the check below.
        for (int percent = 11; percent <= 57; ++percent)
            form.SetProgress(percent);
        // Progress() and PercentText() give the last percent set, even while the bar and the label
        // still show an older one.
        QCOMPARE(form.Progress(), 57);
        QCOMPARE(form.PercentText(), QStringLiteral("57%"));
        QCOMPARE(form.ProgressBar->value(), 10); // not repainted in the loop
        // QTRY_COMPARE runs the event loop while it waits, which lets the held back 57 through.
        // The values in between, 11 to 56, are not made up for.
        QTRY_COMPARE(form.ProgressBar->value(), 57);
        QCOMPARE(form.PercentLabel->text(), QStringLiteral("57%"));
        // The end of the work is shown without waiting, however short the time since the last
        // repaint.
        form.SetProgress(100);
        QCOMPARE(form.ProgressBar->value(), 100);
    }

    void statusForm_escape_doesNotClose()
    {
        TStatusForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
    }

    // The number is a sum of bits: 3 is Yes and No, 12 is the to-all pair, 15 is all four. Cancel
    // has no bit here and shows in each row, even for 0, so there is a way out of the dialog.
    void questionForm_buttons_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("none") << 0 << QStringList({"btnCancel"});
        QTest::newRow("all") << 15
                             << QStringList(
                                    {"btnYes", "btnNo", "btnYesToAll", "btnNoToAll", "btnCancel"});
        QTest::newRow("yes and no") << 3 << QStringList({"btnYes", "btnNo", "btnCancel"});
        QTest::newRow("the to-all pair")
            << 12 << QStringList({"btnYesToAll", "btnNoToAll", "btnCancel"});
    }
    void questionForm_buttons()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, visible);
        TQuestionForm form;
        form.SetQuestion(QStringLiteral("Replace the name?"), buttons);
        QCOMPARE(form.windowTitle(), QStringLiteral("Question"));
        QCOMPARE(form.Message->text(), QStringLiteral("Replace the name?"));
        QStringList shown;
        // The form is never shown, so isVisible() would be false for all buttons; isVisibleTo()
        // tells whether a button would appear along with the form. The order of this list is also
        // the order the expected names must have.
        for (QPushButton *b :
             {form.btnYes, form.btnNo, form.btnYesToAll, form.btnNoToAll, form.btnCancel})
            if (b->isVisibleTo(&form))
                shown << b->objectName();
        QCOMPARE(shown, visible);
    }

    void questionForm_answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << "btnYes" << int(QuestionAnswer::Yes);
        QTest::newRow("no") << "btnNo" << int(QuestionAnswer::No);
        QTest::newRow("yes to all") << "btnYesToAll" << int(QuestionAnswer::YesToAll);
        QTest::newRow("no to all") << "btnNoToAll" << int(QuestionAnswer::NoToAll);
        QTest::newRow("cancel") << "btnCancel" << int(QuestionAnswer::Cancel);
        // This and the next row hold no button name but a word the handler below turns into a key
        // press or a close. Both ways out count as Cancel.
        QTest::newRow("escape") << "escape" << int(QuestionAnswer::Cancel);
        QTest::newRow("close box") << "close" << int(QuestionAnswer::Cancel);
    }
    void questionForm_answers()
    {
        QFETCH(QString, button);
        QFETCH(int, answer);
        TQuestionForm form;
        form.SetQuestion(QStringLiteral("Replace the name?"), QuestionButton::All);
        // The handler has to be set up before exec(), which returns only when the dialog is
        // closed. A button is looked up by its object name, so the names in the table must match
        // those in the form.
        const auto reply = WhenModal<TQuestionForm>([button](TQuestionForm *f) {
            if (button == QLatin1String("escape"))
                QTest::keyClick(f, Qt::Key_Escape);
            else if (button == QLatin1String("close"))
                f->close();
            else
                f->findChild<QPushButton *>(button)->click();
        });
        form.exec();
        QCOMPARE(int(form.Answer()), answer);
    }

    void questionForm_enterWithoutYes_doesNotAnswer()
    {
        TQuestionForm form;
        // Yes is not offered here, so Return must neither press the hidden button nor close the
        // dialog.
        form.SetQuestion(QStringLiteral("Replace the name?"), QuestionButton::No);
        bool stillOpen = false;
        const auto reply = WhenModal<TQuestionForm>([&stillOpen](TQuestionForm *f) {
            QTest::keyClick(f, Qt::Key_Return);
            // Read inside the handler, because after exec() the dialog is closed in any case.
            stillOpen = f->isVisible();
            // Ends exec(); without it the dialog would stay open and the test would hang.
            f->btnNo->click();
        });
        form.exec();
        QVERIFY(stillOpen);
        QCOMPARE(form.Answer(), QuestionAnswer::No);
    }

    // Each row follows a question both ways: the button bits become the TMsgButton set that the
    // interaction is asked for, and the scripted TMsgResult becomes the QuestionAnswer that
    // AskQuestion returns.
    void askQuestion_scripted_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expectedButtons");
        QTest::addColumn<int>("scripted");
        QTest::addColumn<int>("answer");
        // Cancel is part of the set although the 15 passed in has no bit for it.
        const auto all = int(TMsgButton::Yes | TMsgButton::No | TMsgButton::YesToAll |
                             TMsgButton::NoToAll | TMsgButton::Cancel);
        QTest::newRow("yes to all")
            << 15 << all << int(TMsgResult::YesToAll) << int(QuestionAnswer::YesToAll);
        QTest::newRow("no to all")
            << 15 << all << int(TMsgResult::NoToAll) << int(QuestionAnswer::NoToAll);
        QTest::newRow("no") << 3 << int(TMsgButton::Yes | TMsgButton::No | TMsgButton::Cancel)
                            << int(TMsgResult::No) << int(QuestionAnswer::No);
        QTest::newRow("only cancel") << 0 << int(TMsgButton::Cancel) << int(TMsgResult::Cancel)
                                     << int(QuestionAnswer::Cancel);
        // A result of None, where no button was chosen, comes back as Cancel, so callers need not
        // handle a fifth kind of outcome besides the four answers.
        QTest::newRow("closed without answer")
            << 15 << all << int(TMsgResult::None) << int(QuestionAnswer::Cancel);
    }
    void askQuestion_scripted()
    {
        QFETCH(int, buttons);
        QFETCH(int, expectedButtons);
        QFETCH(int, scripted);
        QFETCH(int, answer);
        TScriptedInteraction ui;
        SetUserInteraction(&ui);
        ui.answers = {TMsgResult(scripted)};
        const QuestionAnswer a = AskQuestion(QStringLiteral("Replace the name?"), buttons);
        // Done before the checks, because a failed QCOMPARE leaves the function at once and would
        // keep a pointer to the destroyed local installed for the next row.
        SetUserInteraction(nullptr);
        QCOMPARE(int(a), answer);
        QCOMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown.first().text, QStringLiteral("Replace the name?"));
        QCOMPARE(ui.shown.first().caption, QStringLiteral("Question"));
        QCOMPARE(int(ui.shown.first().buttons.toInt()), expectedButtons);
    }

    // The replace-name question of the names import is lines joined by CR: the
    // dialog shows them as lines, as a message box does, and shows "<" and "&" as
    // they stand.
    void questionForm_showsLines_data()
    {
        // All three separators must give the same text. CR LF is the case that shows whether a
        // pair counts as one break and not two.
        QTest::addColumn<QString>("separator");
        QTest::newRow("CR") << QStringLiteral("\r");
        QTest::newRow("LF") << QStringLiteral("\n");
        QTest::newRow("CR LF") << QStringLiteral("\r\n");
    }
    void questionForm_showsLines()
    {
        QFETCH(QString, separator);
        // Eleven lines, three of them empty: the empty ones have to survive as blank lines. The
        // "&" and "<" would be lost or changed if the label took them for a shortcut mark or for
        // markup.
        const QStringList lines = {QStringLiteral("SMITH & SONS <PRINTING>"),
                                   QStringLiteral("5 MAIN ST"),
                                   QString(),
                                   QStringLiteral("SPRINGDALE, KV  40001"),
                                   QStringLiteral(" already exists in names table."),
                                   QString(),
                                   QStringLiteral("Replace with imported name?"),
                                   QStringLiteral("SMITH & SONS <PRINTING>"),
                                   QStringLiteral("7 ELM ST"),
                                   QString(),
                                   QStringLiteral("SPRINGDALE, KV  40001")};
        TWidgetInteraction ui;
        SetUserInteraction(&ui);
        QString shown;
        int height = 0;
        int lineSpacing = 0;
        // Text and sizes are copied while the dialog is open, since AskQuestion hands back only
        // the answer. The handler captures locals by reference, which holds because they outlive
        // the call.
        const auto reply = WhenModal<TQuestionForm>([&](TQuestionForm *f) {
            shown = f->Message->text();
            height = f->Message->height();
            lineSpacing = f->Message->fontMetrics().lineSpacing();
            f->btnNo->click();
        });
        const QuestionAnswer a = AskQuestion(lines.join(separator), QuestionButton::All);
        SetUserInteraction(nullptr);
        QCOMPARE(a, QuestionAnswer::No);
        QCOMPARE(shown, lines.join(QLatin1Char('\n')));
        // The text alone doesn't prove that the lines are laid out, so the height is checked too:
        // with a line spacing of 16 pixels, eleven lines need at least 176.
        QVERIFY2(height >= lines.size() * lineSpacing,
                 qPrintable(QStringLiteral("%1 pixels for %2 lines of %3")
                                .arg(height)
                                .arg(lines.size())
                                .arg(lineSpacing)));
    }

    // A short message keeps its box wide enough for the title beside the title
    // bar's icon and buttons.
    void messageBox_titleHasRoom_data()
    {
        // An empty caption makes the message box take its title from the kind, as Confirmation
        // gives "Confirm"; a caption of its own replaces that.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("information") << int(TMsgKind::Information) << QString() << "Information";
        QTest::newRow("confirmation") << int(TMsgKind::Confirmation) << QString() << "Confirm";
        QTest::newRow("warning") << int(TMsgKind::Warning) << QString() << "Warning";
        QTest::newRow("error") << int(TMsgKind::Error) << QString() << "Error";
        QTest::newRow("own caption")
            << int(TMsgKind::Confirmation) << QStringLiteral("Save Report As") << "Save Report As";
    }
    void messageBox_titleHasRoom()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        TWidgetInteraction ui;
        QString seenTitle;
        int width = 0;
        QFont font;
        // Title, width and font are taken while the box is on screen and checked after the call.
        // accept() closes the box so that Message() can return.
        const auto reply = WhenModal<QMessageBox>([&](QMessageBox *box) {
            seenTitle = box->windowTitle();
            width = box->width();
            font = box->font();
            box->accept();
        });
        // Called on the object itself, so nothing has to be installed or taken out again.
        ui.Message(TMsgKind(kind), QStringLiteral("Done."), caption, TMsgButton::Ok);
        QCOMPARE(seenTitle, title);
        // a title bar's font is bold; its icon and three buttons take about a line
        // height each with as much room around them
        font.setBold(true);
        const QFontMetrics fm(font);
        // Four items, the icon and three buttons, each get twice the line height. With a height of
        // 20 pixels that is 160 on top of the title's own width.
        const int needed = fm.horizontalAdvance(title) + 4 * 2 * fm.height();
        QVERIFY2(width >= needed,
                 qPrintable(QStringLiteral("%1 pixels, %2 needed").arg(width).arg(needed)));
    }

    // The value dialog takes its title from its caller after it is made: it still
    // gets the room the message boxes give their titles.
    void valueDialog_titleHasRoom_data()
    {
        // The titles differ in length, so a fixed width that suits the short ones would not do for
        // the long one.
        QTest::addColumn<QString>("title");
        QTest::newRow("filer id") << QStringLiteral("Correct Filer ID");
        QTest::newRow("own") << QStringLiteral("Get Value");
        QTest::newRow("long") << QStringLiteral("Set Previous Campaign Surplus for the Committee");
    }
    void valueDialog_titleHasRoom()
    {
        QFETCH(QString, title);
        TGetValueForm form;
        // Set after construction, so the width has to follow a later change of title and can't be
        // settled in the constructor.
        form.setWindowTitle(title);
        form.Label1->setText(QStringLiteral("Enter new Filer ID"));
        form.Edit1->setInputMask(QStringLiteral("999-9999;_"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QFont font = form.font();
        font.setBold(true);
        const QFontMetrics fm(font);
        // The same allowance as for the message boxes, measured with the form's own font made
        // bold.
        const int needed = fm.horizontalAdvance(title) + 4 * 2 * fm.height();
        QVERIFY2(form.width() >= needed,
                 qPrintable(QStringLiteral("%1 pixels, %2 needed").arg(form.width()).arg(needed)));
        // and it stays so when the user makes it smaller
        form.resize(10, form.height());
        // The request for 10 pixels must stop at the form's minimum width, which therefore has to
        // cover the title as well.
        QVERIFY(form.width() >= needed);
    }

    // Takes the whole way from AskQuestion through the widget interaction to a real dialog and
    // back, where the scripted test stops short of a window.
    void askQuestion_program_showsDialog()
    {
        TWidgetInteraction ui;
        SetUserInteraction(&ui);
        // A list and not a single string, so the comparison at the end also shows that the handler
        // ran exactly once.
        QStringList seen;
        const auto reply = WhenModal<TQuestionForm>([&seen](TQuestionForm *f) {
            seen << f->Message->text();
            f->btnNoToAll->click();
        });
        const QuestionAnswer a = AskQuestion(QStringLiteral("Replace the name?"), 15);
        SetUserInteraction(nullptr);
        QCOMPARE(a, QuestionAnswer::NoToAll);
        QCOMPARE(seen, QStringList({"Replace the name?"}));
    }
};

// Makes a main() with a QApplication, which widgets need before the first one is created.
QTEST_MAIN(tst_StatusQuestion)
#include "tst_statusquestion.moc"
