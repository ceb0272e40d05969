#pragma once
#include <QString>

#include <utility>

// What a routine that writes, or a command, reports back: done, failed or refused,
// with the reason in the user's words. The rule for telling the user is one: the
// routine that knows the reason shows it, once; its callers never show it again and
// never read Failed as done.
//   Done     the change is stored (or there was nothing to store: see Written()).
//   Failed   something went wrong (the database, the disk); nothing was stored.
//   Refused  the routine would not do it (a check, the user said no); nothing stored.
// A result is never dropped unread: a caller that has nothing to do with it says so
// with (void) and the reason in a comment. There is no result by default: each one
// says which of the three it is.
class [[nodiscard]] TResult
{
public:
    enum class TKind { Done, Failed, Refused };
    // What a Done write changed, for callers whose next step depends on it.
    enum class TWritten { Nothing, Inserted, Changed };

    static constexpr TKind Done = TKind::Done;
    static constexpr TKind Failed = TKind::Failed;
    static constexpr TKind Refused = TKind::Refused;

    TResult(TKind kind) : m_kind(kind) {}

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
    TKind m_kind;
    TWritten m_written = TWritten::Changed;
    QString m_reason;
};

// A result that also carries what the write produced (the number of a new row, a
// figure), in place of an out-parameter. Value() is what the routine says it holds;
// a value-initialised T where the routine had none to give.
template <typename T> class [[nodiscard]] TResultOf : public TResult
{
public:
    TResultOf(TKind kind) : TResult(kind) {}
    TResultOf(TResult result, T value = T{}) : TResult(std::move(result)), m_value(std::move(value))
    {}

    static TResultOf done(T value, TWritten written = TWritten::Changed)
    {
        return TResultOf(TResult::done(written), std::move(value));
    }

    const T &Value() const { return m_value; }

private:
    T m_value{};
};

// The name the posting routines have always used for their result.
using TWriteResult = TResult;
