/*
 * Asks a question with a chosen set of buttons and returns the answer. AskQuestion picks the
 * route: the form here when the installed interaction is the widget one, otherwise a message
 * through UI(). On the form, SetQuestion must come before exec, and a click runs answer, which
 * stores the result and ends the loop. Escape and the close box go through reject instead, and
 * both ways leave the result in m_answer.
 */
#include "QuestionFormUnit.h"

#include "UserInteraction.h"
#include "WidgetInteraction.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

TQuestionForm::TQuestionForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("QuestionForm"));
    setWindowTitle(QStringLiteral("Question"));

    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setWordWrap(true);
    // a name may hold "<" and "&": the text is shown as it stands
    Message->setTextFormat(Qt::PlainText);
    // The wrapped label sets the width of the dialog: 360 pixels, or more when the title needs it.
    Message->setMinimumWidth(std::max(360, TitleRoomWidth(windowTitle(), font())));

    auto make = [this](const char *name, const QString &caption, QuestionAnswer a) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, a button does not become the default by taking the focus, and
        // none steps in as the default when Yes is hidden.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, a] { answer(a); });
        return b;
    };
    btnYes = make("btnYes", QStringLiteral("&Yes"), QuestionAnswer::Yes);
    btnNo = make("btnNo", QStringLiteral("&No"), QuestionAnswer::No);
    btnYesToAll = make("btnYesToAll", QStringLiteral("Yes to &All"), QuestionAnswer::YesToAll);
    btnNoToAll = make("btnNoToAll", QStringLiteral("N&o to All"), QuestionAnswer::NoToAll);
    btnCancel = make("btnCancel", QStringLiteral("Cancel"), QuestionAnswer::Cancel);
    btnYes->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton *b : {btnYes, btnNo, btnYesToAll, btnNoToAll, btnCancel})
        row->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Message, 1);
    layout->addLayout(row);
}

// Buttons are tested bit by bit: 12 (4 + 8) shows Yes to All, No to All and Cancel, and leaves no
// default button. The size is adjusted last, once the text and the visible buttons are known.
void TQuestionForm::SetQuestion(const QString &message, QuestionButtons buttons)
{
    // CR, LF and CR LF break the lines, as in the message boxes
    Message->setText(MessageLines(message));
    btnYes->setVisible(buttons & QuestionButton::Yes);
    btnNo->setVisible(buttons & QuestionButton::No);
    btnYesToAll->setVisible(buttons & QuestionButton::YesToAll);
    btnNoToAll->setVisible(buttons & QuestionButton::NoToAll);
    // Enter must not answer a hidden Yes.
    btnYes->setDefault(buttons & QuestionButton::Yes);
    btnCancel->setVisible(true);
    adjustSize();
}

// The answer is stored before done(), because done() ends exec() and emits its signals. Cancel
// sets it here too, since done() does not go through reject().
void TQuestionForm::answer(QuestionAnswer a)
{
    m_answer = a;
    done(a == QuestionAnswer::Cancel ? QDialog::Rejected : QDialog::Accepted);
}

void TQuestionForm::reject()
{
    // Without this, a form asked a second time would still hold its earlier answer after Escape.
    m_answer = QuestionAnswer::Cancel;
    QDialog::reject();
}

QuestionAnswer AskQuestion(const QString &message, QuestionButtons buttons)
{
    if (!dynamic_cast<TWidgetInteraction *>(&UI())) {
        // Cancel is in from the start, as on the form, so buttons 3 (Yes and No) asks for Yes, No
        // and Cancel.
        TMsgButtons b = TMsgButton::Cancel;
        if (buttons & QuestionButton::Yes)
            b |= TMsgButton::Yes;
        if (buttons & QuestionButton::No)
            b |= TMsgButton::No;
        if (buttons & QuestionButton::YesToAll)
            b |= TMsgButton::YesToAll;
        if (buttons & QuestionButton::NoToAll)
            b |= TMsgButton::NoToAll;
        switch (UI().Message(TMsgKind::Confirmation, message, QStringLiteral("Question"), b)) {
        case TMsgResult::Yes:
            return QuestionAnswer::Yes;
        case TMsgResult::No:
            return QuestionAnswer::No;
        case TMsgResult::YesToAll:
            return QuestionAnswer::YesToAll;
        case TMsgResult::NoToAll:
            return QuestionAnswer::NoToAll;
        // A result with no counterpart among the answers, such as Ok, counts as Cancel.
        default:
            return QuestionAnswer::Cancel;
        }
    }
    TQuestionForm form;
    form.SetQuestion(message, buttons);
    // SetQuestion has already given the form its final size, so centring it here holds.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = form.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form.move(r.topLeft());
    }
    form.exec();
    // The return value of exec() only tells accepted from rejected; the five answers are told
    // apart by m_answer.
    return form.Answer();
}
