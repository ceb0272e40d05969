/*
 * Routes messages and file choices to the interaction installed in g_ui, or to a scripted one when
 * none is installed. ShowMessage() and MessageDlg() are thin calls to UI().Message(), so the
 * object in use decides how a text is shown and answered. The public file choices call the virtual
 * Choose functions and pass the name through one check for line breaks. The scripted class answers
 * from its queues and records what was shown.
 */
#include "UserInteraction.h"

#include "LogFile.h"

namespace {
TScriptedInteraction &silent()
{
    // Built at the first use and kept for the rest of the run, so its queues and its record are
    // shared by all callers.
    static TScriptedInteraction s;
    return s;
}
TUserInteraction *g_ui = nullptr;
} // namespace

TUserInteraction &UI()
{
    return g_ui ? *g_ui : silent();
}

void SetUserInteraction(TUserInteraction *ui)
{
    g_ui = ui;
}

void ShowMessage(const QString &text)
{
    UI().Message(TMsgKind::Plain, text, QString(), TMsgButton::Ok);
}

TMsgResult MessageDlg(const QString &text, TMsgKind kind, TMsgButtons buttons,
                      const QString &caption)
{
    return UI().Message(kind, text, caption, buttons);
}

TMsgResult TScriptedInteraction::Message(TMsgKind kind, const QString &text, const QString &caption,
                                         TMsgButtons buttons)
{
    const Shown s{kind, text, caption, buttons};
    shown.append(s);
    // The message is already in the record here and the answer is picked afterwards, so the
    // callback may still queue the answer to this message.
    if (onMessage)
        onMessage(s);
    if (!answers.isEmpty())
        return answers.takeFirst();
    if (defaultAnswer != TMsgResult::None)
        return defaultAnswer;
    if (buttons.testFlag(TMsgButton::Ok))
        return TMsgResult::Ok;
    if (buttons.testFlag(TMsgButton::Yes))
        return TMsgResult::Yes;
    return TMsgResult::Cancel;
}

QString TUserInteraction::OpenFileName(const QString &caption, const QString &dir,
                                       const QString &filter)
{
    return refuseLineBreaks(ChooseOpenFileName(caption, dir, filter));
}

QString TUserInteraction::SaveFileName(const QString &caption, const QString &dir,
                                       const QString &filter)
{
    return refuseLineBreaks(ChooseSaveFileName(caption, dir, filter));
}

QString TUserInteraction::SaveFileNameQuiet(const QString &caption, const QString &dir,
                                            const QString &filter)
{
    return refuseLineBreaks(ChooseSaveFileNameQuiet(caption, dir, filter));
}

QString TUserInteraction::refuseLineBreaks(const QString &fileName)
{
    if (!fileName.contains(QLatin1Char('\r')) && !fileName.contains(QLatin1Char('\n')))
        return fileName;
    // Goes through the virtual Message(), so a scripted run records the refusal and uses up a
    // queued answer for it.
    Message(TMsgKind::Error,
            QStringLiteral("The file name holds a line break and cannot be used:\r") +
                TLogFile::OneLine(fileName),
            QString(), TMsgButton::Ok);
    return QString();
}

QString TScriptedInteraction::ChooseOpenFileName(const QString &, const QString &, const QString &)
{
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString TScriptedInteraction::ChooseSaveFileName(const QString &, const QString &, const QString &)
{
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QStringList TScriptedInteraction::texts() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}
