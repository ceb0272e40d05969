#pragma once
#include "Result.h"

#include <QString>
#include <functional>

// The backup a destructive command offers before it runs (clearing a committee,
// importing names, handing over to the updater).
namespace TlvBackupOffer {
// Asks question (Yes and No); on Yes runs backup. True when the command may go
// on: the user declined the backup, the backup was made, or it could not be made
// (or is not available) and the user answered Yes to "Continue without a backup?".
bool OfferBackup(const QString &question, const std::function<TResult()> &backup);
// After a backup the user asked for: true when it was made or the user chooses to
// continue without one.
bool ContinueAfter(const TResult &backup);
} // namespace TlvBackupOffer
