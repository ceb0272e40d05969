// Must not compile: a result that does not say whether it is done.
#include "Result.h"

TResult write()
{
    TResult result;
    return result;
}
