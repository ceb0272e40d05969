// Compiles: every result is read, or dropped in plain sight.
#include "Result.h"

TResult write();
TResultOf<int> post();

int caller()
{
    (void)write(); // what went wrong was shown already
    const TResultOf<int> posted = post();
    if (!posted.IsDone())
        return 0;
    TResult kept = TResult::Refused;
    kept = posted;
    return kept.IsDone() ? posted.Value() : -1;
}
