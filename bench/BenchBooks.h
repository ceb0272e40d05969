#pragma once
#include "BenchData.h"
#include "TestDatabase.h"

#include <QString>
#include <memory>

class Tdm;

// The generated books a benchmark program runs on, one size a run: the
// transactions TALLIVO_BENCH_TRANSACTIONS says (10000, 100000 or 300000; 100000
// when unset), one name for every five transactions, in committee BenchFiler
// (a candidate committee, LastOrg). Generating 300,000 transactions takes a while:
// with TALLIVO_BENCH_CACHE naming a folder, the books made once are kept there
// (books-<transactions>.gdb and what was generated beside it) and later runs start
// from a copy.
struct TBenchBooks
{
    std::unique_ptr<TTestWorld> world;
    Tdm *dm = nullptr;
    TGeneratedBooks generated;
    int transactions = 0;
};

extern const QString BenchFiler;
int BenchTransactions();
std::unique_ptr<TBenchBooks> OpenBenchBooks();
