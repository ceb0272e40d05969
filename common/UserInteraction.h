#pragma once
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Every message box, question and file choice of the program goes through this
// interface, so that logic and windows can run in tests with scripted answers.
enum class TMsgKind { Plain, Information, Confirmation, Warning, Error };

enum class TMsgButton {
    Ok = 0x01,
    Cancel = 0x02,
    Yes = 0x04,
    No = 0x08,
    YesToAll = 0x10,
    NoToAll = 0x20,
};
Q_DECLARE_FLAGS(TMsgButtons, TMsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgButtons)

enum class TMsgResult { None, Ok, Cancel, Yes, No, YesToAll, NoToAll };

class TUserInteraction
{
public:
    virtual ~TUserInteraction() = default;
    virtual TMsgResult Message(TMsgKind kind, const QString &text, const QString &caption,
                               TMsgButtons buttons) = 0;

    // The file choices. A chosen name that holds a line break (CR or LF) is refused
    // with a message and counts as no choice (an empty name): such a name would
    // break the lines of the settings file and of the log that keep it.
    QString OpenFileName(const QString &caption, const QString &dir, const QString &filter);
    QString SaveFileName(const QString &caption, const QString &dir, const QString &filter);
    // A save choice whose caller asks its own question about an existing file (the
    // dialog asks none).
    QString SaveFileNameQuiet(const QString &caption, const QString &dir, const QString &filter);

    virtual void Beep() {}

protected:
    // What the user chose, as the dialog (or the script) gives it.
    virtual QString ChooseOpenFileName(const QString &caption, const QString &dir,
                                       const QString &filter) = 0;
    virtual QString ChooseSaveFileName(const QString &caption, const QString &dir,
                                       const QString &filter) = 0;
    virtual QString ChooseSaveFileNameQuiet(const QString &caption, const QString &dir,
                                            const QString &filter)
    {
        return ChooseSaveFileName(caption, dir, filter);
    }

private:
    QString refuseLineBreaks(const QString &fileName);
};

// The interaction in use; a silent scripted one until the program installs its own.
TUserInteraction &UI();
void SetUserInteraction(TUserInteraction *ui); // not owned; nullptr restores the default

// Plain message box with OK.
void ShowMessage(const QString &text);
TMsgResult MessageDlg(const QString &text, TMsgKind kind, TMsgButtons buttons,
                      const QString &caption = QString());

// Answers from a queue and a record of every text shown: for tests and for runs
// without a user.
class TScriptedInteraction : public TUserInteraction
{
public:
    struct Shown
    {
        TMsgKind kind;
        QString text;
        QString caption;
        TMsgButtons buttons;
    };

    TMsgResult Message(TMsgKind kind, const QString &text, const QString &caption,
                       TMsgButtons buttons) override;

    // Answers used in order; when none is left the default answer is used.
    QList<TMsgResult> answers;
    // Used when the queue is empty: the first of Ok, Yes in the buttons, else Cancel.
    TMsgResult defaultAnswer = TMsgResult::None;
    QStringList fileNames;
    QList<Shown> shown;
    // Called for each message before it is answered (tests may act on open windows).
    std::function<void(const Shown &)> onMessage;

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }

protected:
    // The next of fileNames, as if the user had chosen it in the dialog.
    QString ChooseOpenFileName(const QString &caption, const QString &dir,
                               const QString &filter) override;
    QString ChooseSaveFileName(const QString &caption, const QString &dir,
                               const QString &filter) override;
};
