#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The answers of the question dialog, in the order of its buttons.
enum class QuestionAnswer { Yes = 0, No = 1, YesToAll = 2, NoToAll = 3, Cancel = 4 };

// The buttons to show, added together; Cancel is always shown.
namespace QuestionButton {
constexpr int Yes = 1;
constexpr int No = 2;
constexpr int YesToAll = 4;
constexpr int NoToAll = 8;
constexpr int All = Yes | No | YesToAll | NoToAll;
} // namespace QuestionButton
using QuestionButtons = int;

// A question with up to five answers, for loops that treat many records one by
// one ("Yes to All" and "No to All" answer the rest of the loop).
class TQuestionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQuestionForm(QWidget *owner = nullptr);

    void SetQuestion(const QString &message, QuestionButtons buttons);
    QuestionAnswer Answer() const { return m_answer; }

    QLabel *Message = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QPushButton *btnYesToAll = nullptr;
    QPushButton *btnNoToAll = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    // Closing by the frame or with Escape answers Cancel.
    void reject() override;

private:
    void answer(QuestionAnswer a);
    QuestionAnswer m_answer = QuestionAnswer::Cancel;
};

// Asks the question and gives the button pressed. In the running program this
// shows the question dialog; with any other interaction installed (tests, runs
// without a user) the question goes through UI().Message with the matching
// buttons, Cancel included.
QuestionAnswer AskQuestion(const QString &message, QuestionButtons buttons);
