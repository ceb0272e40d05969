#include "UserInteraction.h"

namespace {
TScriptedInteraction &silent()
{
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

QString TScriptedInteraction::OpenFileName(const QString &, const QString &, const QString &)
{
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString TScriptedInteraction::SaveFileName(const QString &, const QString &, const QString &)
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
