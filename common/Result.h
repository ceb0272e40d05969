#pragma once
#include <QString>

// What a routine that writes, or a command, reports back: done, failed or refused,
// with the reason in the user's words. The rule for telling the user is one: the
// routine that knows the reason shows it, once; its callers never show it again and
// never read Failed as done.
//   Done     the change is stored (or there was nothing to store: see Written()).
//   Failed   something went wrong (the database, the disk); nothing was stored.
//   Refused  the routine would not do it (a check, the user said no); nothing stored.
class TResult
{
public:
    enum class TKind { Done, Failed, Refused };
    // What a Done write changed, for callers whose next step depends on it.
    enum class TWritten { Nothing, Inserted, Changed };

    static constexpr TKind Done = TKind::Done;
    static constexpr TKind Failed = TKind::Failed;
    static constexpr TKind Refused = TKind::Refused;

    TResult(TKind kind = TKind::Done) : m_kind(kind) {}

    static TResult done(TWritten written = TWritten::Changed)
    {
        TResult r(TKind::Done);
        r.m_written = written;
        return r;
    }
    static TResult failed(const QString &reason)
    {
        TResult r(TKind::Failed);
        r.m_reason = reason;
        return r;
    }
    static TResult refused(const QString &reason = QString())
    {
        TResult r(TKind::Refused);
        r.m_reason = reason;
        return r;
    }

    TKind Kind() const { return m_kind; }
    bool IsDone() const { return m_kind == TKind::Done; }
    bool IsFailed() const { return m_kind == TKind::Failed; }
    bool IsRefused() const { return m_kind == TKind::Refused; }
    // Why it failed or was refused (already shown to the user when it was to be shown).
    const QString &Reason() const { return m_reason; }
    TWritten Written() const { return m_kind == TKind::Done ? m_written : TWritten::Nothing; }

    friend bool operator==(const TResult &a, TKind b) { return a.m_kind == b; }
    friend bool operator==(const TResult &a, const TResult &b) { return a.m_kind == b.m_kind; }

private:
    TKind m_kind = TKind::Done;
    TWritten m_written = TWritten::Changed;
    QString m_reason;
};

// The name the posting routines have always used for their result.
using TWriteResult = TResult;
