/*
 * Prepares the books a benchmark run reads, either by generating them or by copying a set kept
 * from an earlier run. The kept set is a database file and a text file of key=value lines with the
 * ids and counts that GenerateBooks returned, so that a copied run knows them without searching
 * the database. OpenBenchBooks tries that pair first and generates when it cannot be used; both
 * ways end with the data module running.
 */
#include "BenchBooks.h"

#include "DataModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

const QString BenchFiler = QStringLiteral("123-4567");

int BenchTransactions()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("TALLIVO_BENCH_TRANSACTIONS", &ok);
    // An unset, unreadable, zero or negative value falls back to 100000.
    return ok && n > 0 ? n : 100000;
}

namespace {

QString listText(const QList<int> &list)
{
    QStringList parts;
    for (int v : list)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

QList<int> listOf(const QString &text)
{
    QList<int> out;
    // SkipEmptyParts turns an empty text into an empty list instead of a list holding one 0.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.toInt();
    return out;
}

void saveGenerated(const QString &file, const TGeneratedBooks &g)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QTextStream out(&f);
    out << "names=" << g.names << "\ntransactions=" << g.transactions
        << "\nfirstNameId=" << g.firstNameId << "\nfirstTransId=" << g.firstTransId
        << "\nbusiestBill=" << g.busiestBill << "\nindividuals=" << listText(g.individuals)
        << "\ncommittees=" << listText(g.committees) << "\nopenBills=" << listText(g.openBills)
        << "\npaidBills=" << listText(g.paidBills) << "\nopenDebts=" << listText(g.openDebts)
        << "\nloans=" << listText(g.loans) << "\n";
}

bool loadGenerated(const QString &file, TGeneratedBooks &g)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QHash<QString, QString> v;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int eq = int(line.indexOf('='));
        // The split is at the first equals sign, so "loans=4,9" gives the key loans and the text
        // 4,9; the empty piece after the last newline has none and is skipped.
        if (eq > 0)
            v.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)));
    }
    g.names = v.value(QStringLiteral("names")).toInt();
    g.transactions = v.value(QStringLiteral("transactions")).toInt();
    g.firstNameId = v.value(QStringLiteral("firstNameId")).toInt();
    g.firstTransId = v.value(QStringLiteral("firstTransId")).toInt();
    g.busiestBill = v.value(QStringLiteral("busiestBill")).toInt();
    g.individuals = listOf(v.value(QStringLiteral("individuals")));
    g.committees = listOf(v.value(QStringLiteral("committees")));
    g.openBills = listOf(v.value(QStringLiteral("openBills")));
    g.paidBills = listOf(v.value(QStringLiteral("paidBills")));
    g.openDebts = listOf(v.value(QStringLiteral("openDebts")));
    g.loans = listOf(v.value(QStringLiteral("loans")));
    // A missing key reads as 0 or an empty list, so a file without a transaction count is refused
    // and the books are generated again.
    return g.transactions > 0;
}

} // namespace

std::unique_ptr<TBenchBooks> OpenBenchBooks()
{
    auto b = std::make_unique<TBenchBooks>();
    b->transactions = BenchTransactions();
    b->world = std::make_unique<TTestWorld>();
    const QString cache = qEnvironmentVariable("TALLIVO_BENCH_CACHE");
    const QString stem =
        cache.isEmpty() ? QString()
                        : QDir(cache).filePath(QStringLiteral("books-%1").arg(b->transactions));
    QElapsedTimer timer;
    timer.start();
    if (!stem.isEmpty() && QFile::exists(stem + QStringLiteral(".gdb")) &&
        loadGenerated(stem + QStringLiteral(".txt"), b->generated)) {
        // createDatabase makes the world's own file, which then has to go because QFile::copy
        // refuses to overwrite.
        b->world->createDatabase();
        QFile::remove(b->world->databaseFile());
        if (!QFile::copy(stem + QStringLiteral(".gdb"), b->world->databaseFile()))
            qFatal("cannot copy the kept books");
        // The copy takes over the kept file's permissions, which may be read-only, while the books
        // must be writable.
        QFile::setPermissions(b->world->databaseFile(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        b->dm = &b->world->startDataModule();
        b->dm->OptData().SetLastOrg(BenchFiler);
        std::fprintf(stderr, "books of %d transactions copied from %s and opened in %lld ms\n",
                     b->transactions, qPrintable(stem), static_cast<long long>(timer.elapsed()));
        return b;
    }
    b->dm = &b->world->startDataModule();
    b->world->addCommittee(BenchFiler);
    b->generated = GenerateBooks(*b->dm, BenchFiler, b->transactions / 5, b->transactions);
    std::fprintf(stderr, "generated %d names and %d transactions in %lld ms\n", b->generated.names,
                 b->generated.transactions, static_cast<long long>(timer.elapsed()));
    if (!stem.isEmpty()) {
        // The file is copied with the data module stopped, so that the program is not writing to
        // it meanwhile; a new one is started below, and dm must be pointed at that.
        b->world->stopDataModule();
        QDir().mkpath(cache);
        QFile::remove(stem + QStringLiteral(".gdb"));
        // The text file follows only a successful copy, as it would otherwise describe books that
        // are not there.
        if (QFile::copy(b->world->databaseFile(), stem + QStringLiteral(".gdb")))
            saveGenerated(stem + QStringLiteral(".txt"), b->generated);
        b->dm = &b->world->startDataModule();
        b->dm->OptData().SetLastOrg(BenchFiler);
    }
    return b;
}
