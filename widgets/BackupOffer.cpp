/*
 * Two yes/no questions guard the command: a declined backup lets it go on at once, and a failed
 * one needs a second Yes.
 */
#include "BackupOffer.h"

#include "UserInteraction.h"

bool TlvBackupOffer::ContinueAfter(const TResult &backup)
{
    if (backup.IsDone())
        return true;
    return MessageDlg(QStringLiteral("Continue without a backup?"), TMsgKind::Confirmation,
                      TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes;
}

bool TlvBackupOffer::OfferBackup(const QString &question, const std::function<TResult()> &backup)
{
    if (MessageDlg(question, TMsgKind::Information, TMsgButton::Yes | TMsgButton::No) !=
        TMsgResult::Yes)
        return true;
    // An empty function counts as a refused backup.
    return ContinueAfter(backup ? backup() : TResult::refused());
}
