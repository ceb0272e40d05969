// Must not compile: a write's result dropped unread.
#include "Result.h"

TResult write();
TResultOf<int> post();

void caller()
{
    write();
    post();
}
