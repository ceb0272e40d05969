#pragma once
#include "UserInteraction.h"

class QWidget;

// The interaction of the running program: message boxes and file dialogs.
class TWidgetInteraction : public TUserInteraction
{
public:
    TMsgResult Message(TMsgKind kind, const QString &text, const QString &caption,
                       TMsgButtons buttons) override;
    QString OpenFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString SaveFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString SaveFileNameQuiet(const QString &caption, const QString &dir,
                              const QString &filter) override;
    void Beep() override;
};
