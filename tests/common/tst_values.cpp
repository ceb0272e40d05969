// Money, dates, Windows-1252 text, version numbers and the system's time zone.
#include "AppPaths.h"
#include "DateUtil.h"
#include "Money.h"
#include "Version.h"
#include "Win1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

// Pins down the small value helpers: money held as a 64-bit count of ten-thousandths, date text,
// Windows-1252 conversion, version numbers, the data folder and the TZ setting. Most checks are
// tables, where a _data function lists inputs with expected results and Qt Test calls the function
// of the same name for each row. The money tests go from text and doubles to the raw count and
// back, then to the limits where an operation must throw instead of wrapping. The folder and time
// zone tests change environment variables, which belong to the whole process and so are shared
// with the tests that run after them.
class TestValues : public QObject
{
    Q_OBJECT
private slots:
    void moneyFormat_data()
    {
        // The amount times 10,000: 1234500 stands for 123.4500.
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "$0.00";
        QTest::newRow("cents") << qint64(1234500) << "$123.45";
        QTest::newRow("thousands") << qint64(12345000) << "$1,234.50";
        QTest::newRow("millions") << qint64(12345678900) << "$1,234,567.89";
        QTest::newRow("negative") << qint64(-12345000) << "-$1,234.50";
        // 1050 is 0.1050, exactly half a cent over 0.10, and rounds up to 0.11. The next row shows
        // the same step on the negative side, going away from zero.
        QTest::newRow("half up") << qint64(1050) << "$0.11";
        QTest::newRow("half away from zero") << qint64(-1050) << "-$0.11";
        QTest::newRow("below half") << qint64(1049) << "$0.10";
        // -40 is -0.0040, which rounds to no cents at all; the minus sign must go with it.
        QTest::newRow("tiny negative rounds to zero") << qint64(-40) << "$0.00";
    }
    void moneyFormat()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, text);
        QCOMPARE(Money::fromRaw(raw).format(), text);
    }

    void moneyParse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("plain") << "1234.5" << true << qint64(12345000);
        QTest::newRow("formatted") << "$1,234.50" << true << qint64(12345000);
        QTest::newRow("negative formatted") << "-$3" << true << qint64(-30000);
        QTest::newRow("parentheses") << "(12.00)" << true << qint64(-120000);
        QTest::newRow("four decimals") << "0.0001" << true << qint64(1);
        // A fifth decimal has no place in the raw count, and the text is refused rather than
        // rounded. The raw value in refused rows is not compared.
        QTest::newRow("five decimals refused") << "0.00001" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        // A comma must be followed by a full group of three digits.
        QTest::newRow("bad grouping") << "1,23" << false << qint64(0);
        // 14 digits before the point are the most an amount has
        QTest::newRow("14 digits") << "99999999999999.9999" << true << qint64(Money::MaxRaw);
        // 99,999,999,999,999.99 times 10,000 is 999,999,999,999,999,900, still inside 64 bits.
        QTest::newRow("14 digits, negative")
            << "-$99,999,999,999,999.99" << true << qint64(-999999999999999900);
        QTest::newRow("15 digits refused") << "100000000000000" << false << qint64(0);
        QTest::newRow("15 digits grouped refused")
            << "$100,000,000,000,000.00" << false << qint64(0);
        QTest::newRow("15 digits negative refused") << "(999999999999999)" << false << qint64(0);
        // beyond them a product by 10,000 would leave 64 bits
        QTest::newRow("19 digits refused") << "9223372036854775807" << false << qint64(0);
        // Times 10,000 this is 9,223,372,036,854,780,000, just past the 64-bit maximum of
        // 9,223,372,036,854,775,807.
        QTest::newRow("922337203685478 refused") << "922337203685478" << false << qint64(0);
    }
    void moneyParse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        const auto m = Money::parse(text);
        // Whether there is a value is settled first, since reading raw() from an empty optional is
        // undefined.
        QCOMPARE(m.has_value(), ok);
        if (ok)
            QCOMPARE(m->raw(), raw);
    }

    void moneyFromDoubleIsExact()
    {
        // 0.1 + 0.2 as doubles is not 0.3; the cents must still compare equal
        QCOMPARE(Money::fromDouble(0.1) + Money::fromDouble(0.2), Money::fromDouble(0.3));
        QCOMPARE(Money::fromDouble(2500.0), Money::fromDollars(2500));
        // One cent more must survive the conversion and not be rounded into the whole dollar.
        QVERIFY(Money::fromDouble(2500.01) > Money::fromDollars(2500));
    }

    // What is not an amount is told as such; nothing wraps around.
    void moneyRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("amount");
        QTest::newRow("zero") << 0.0 << true;
        // Doubles of this size are 1/64 apart, so the literal is held as 99999999999999.984375,
        // still below 10^14.
        QTest::newRow("largest") << 99999999999999.98 << true;
        QTest::newRow("most negative") << -99999999999999.98 << true;
        // As a raw count this would be 10^18, which fits in 64 bits; it is refused because it has
        // 15 digits before the point.
        QTest::newRow("10^14") << 1e14 << false;
        QTest::newRow("-10^14") << -1e14 << false;
        QTest::newRow("beyond 64 bits") << 1e15 << false;
        // NaN compares false with every bound, so a range test has to be phrased so that it fails
        // for NaN too.
        QTest::newRow("nan") << std::nan("") << false;
        QTest::newRow("inf") << HUGE_VAL << false;
        QTest::newRow("-inf") << -HUGE_VAL << false;
    }
    void moneyRange()
    {
        QFETCH(double, value);
        QFETCH(bool, amount);
        // The three ways in must agree on each value: isAmount answers, fromDoubleChecked gives an
        // empty result, and fromDouble throws. An exception of another type would escape the catch
        // and fail the test.
        QCOMPARE(Money::isAmount(value), amount);
        QCOMPARE(Money::fromDoubleChecked(value).has_value(), amount);
        bool threw = false;
        try {
            (void)Money::fromDouble(value);
        } catch (const TMoneyOverflow &) {
            threw = true;
        }
        QCOMPARE(threw, !amount);
    }

    void moneyArithmeticNeverWraps()
    {
        // Five below the top: adding 5 lands on the maximum and adding 6 passes it. fromRaw
        // accepts counts beyond the 14-digit limit that parse and fromDouble enforce.
        const Money big = Money::fromRaw(std::numeric_limits<int64_t>::max() - 5);
        const Money least = Money::fromRaw(std::numeric_limits<int64_t>::min());
        QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, big + Money::fromRaw(6));
        QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, least - Money::fromRaw(1));
        // The 64-bit minimum is one further from zero than the maximum, so its negation does not
        // fit.
        QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, -least);
        // Dollars are multiplied by 10,000, so a thousandth of the maximum ends up ten times too
        // large. Cents are multiplied by 100, so a tenth of the minimum below overshoots by the
        // same factor.
        QVERIFY_THROWS_EXCEPTION(TMoneyOverflow,
                                 Money::fromDollars(std::numeric_limits<int64_t>::max() / 1000));
        QVERIFY_THROWS_EXCEPTION(TMoneyOverflow,
                                 Money::fromCents(std::numeric_limits<int64_t>::min() / 10));
        Money balance = big;
        QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, balance += Money::fromDollars(1));
        QCOMPARE(balance, big); // a failed step leaves the value as it was
        // Subtracting minus one dollar adds one. This overflows because the failed step before it
        // left balance near the top.
        QVERIFY_THROWS_EXCEPTION(TMoneyOverflow, balance -= -Money::fromDollars(1));
        QCOMPARE(big + Money::fromRaw(5), Money::fromRaw(std::numeric_limits<int64_t>::max()));
        // the most negative value still shows (its size has no positive counterpart)
        QCOMPARE(least.format(), QStringLiteral("-$922,337,203,685,477.58"));
        QCOMPARE(least.toPlainString(), QStringLiteral("-922337203685477.58"));
    }

    // The data folder holds the books, the log and the backups: the folders made
    // for it are the owner's only; a folder that exists keeps its mode.
    void dataFolderIsPrivate()
    {
        QTemporaryDir dir;
        // Group access is added to the outer folder so that the last check can tell an untouched
        // mode from one narrowed to the owner.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ExeGroup);
        const QByteArray old = qgetenv("TALLIVO_DATA_DIR");
        qputenv("TALLIVO_DATA_DIR", QFile::encodeName(dir.filePath("share/Tallivo_NORL")));
        // The variable names a folder two levels deep, neither of them there yet. The call makes
        // both and returns the path with a slash at the end.
        const QString folder = TlvPaths::ForceDataFolder();
        qputenv("TALLIVO_DATA_DIR", old);
        QCOMPARE(folder, dir.filePath("share/Tallivo_NORL/"));
        // Qt reports rights twice, once for the file's owner and once for the current user, so an
        // exact comparison needs both sets.
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                           QFileDevice::ExeUser;
        QCOMPARE(QFile::permissions(dir.filePath("share/Tallivo_NORL")), owner);
        QCOMPARE(QFile::permissions(dir.filePath("share")), owner);
        QVERIFY(QFile::permissions(dir.path()).testFlag(QFileDevice::ReadGroup));
    }

    void dates()
    {
        QCOMPARE(TlvDate::formatDate(QDate(2014, 3, 5)), QStringLiteral("03/05/2014"));
        QCOMPARE(TlvDate::formatDateTime(QDateTime(QDate(2012, 3, 5), QTime(14, 7, 9))),
                 QStringLiteral("03/05/2012 14:07:09"));
        // The month comes first, and single digits are accepted although formatDate writes two.
        QCOMPARE(TlvDate::parseDate("3/5/2014"), QDate(2014, 3, 5));
        // Month 13 gives an invalid date; it is not carried over into the next year.
        QVERIFY(!TlvDate::parseDate("13/45/2014").isValid());
        // The 12-hour form with PM and the 24-hour form below must lead to the same moment.
        QCOMPARE(TlvDate::parseDateTime("03/05/2012 2:07:09 PM"),
                 QDateTime(QDate(2012, 3, 5), QTime(14, 7, 9)));
        QCOMPARE(TlvDate::parseDateTime("03/05/2012 14:07:09"),
                 QDateTime(QDate(2012, 3, 5), QTime(14, 7, 9)));
        QVERIFY(!TlvDate::parseDateTime("garbage").isValid());
        QCOMPARE(TlvDate::zeroDate(), QDate(1899, 12, 30));
        // The end of a range is the midnight after its last day, here carried into June, so a
        // range that stops short of it takes in all of 31 May.
        QCOMPARE(TlvDate::rangeEnd(QDate(2014, 5, 31)), QDateTime(QDate(2014, 6, 1), QTime(0, 0)));
    }

    void win1252RoundTrip()
    {
        // The dash, the euro sign and the curly quotes sit at 0x80 to 0x9F in Windows-1252, where
        // Latin-1 has control characters, so a plain Latin-1 conversion would fail here.
        const QString text = QString::fromUtf8("Caf\u00e9 \u2014 \u20ac5 \u201cquoted\u201d");
        bool ok = false;
        const QByteArray bytes = Win1252::fromUnicode(text, &ok);
        QVERIFY(ok);
        // Equal lengths also let the next line use a position in the text as a position in the
        // bytes.
        QCOMPARE(bytes.size(), text.size()); // one byte a character
        QCOMPARE(uchar(bytes.at(text.indexOf(QChar(0x20ac)))), uchar(0x80));
        QCOMPARE(Win1252::toUnicode(bytes), text);
    }

    void win1252RefusesWhatItCannotHold()
    {
        // Starts out true, so the check below proves that the conversion cleared it.
        bool ok = true;
        const QByteArray bytes = Win1252::fromUnicode(QString::fromUtf8("A\u4e2dB"), &ok);
        QVERIFY(!ok);
        // One character becomes one question mark, and the text around it is kept.
        QCOMPARE(bytes, QByteArray("A?B"));
    }

    void versions_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("release");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("9.0.0.39") << 9 << 0 << 0 << 39 << "9.0 Rel 0 Bld 39" << 9000039;
        // 10 * 1,000,000 + 2 * 10,000 + 3 * 100 + 4 = 10020304. Numbers built this way sort like
        // the versions as long as the last three parts stay below 100.
        QTest::newRow("10.2.3.4") << 10 << 2 << 3 << 4 << "10.2 Rel 3 Bld 4" << 10020304;
    }
    void versions()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, release);
        QFETCH(int, build);
        QFETCH(QString, text);
        QFETCH(int, number);
        const TVersionParts v{major, minor, release, build, true};
        QCOMPARE(VersionText(v), text);
        QCOMPARE(VersionNumber(v), number);
        // A default-constructed set of parts gives empty text and the number 0, which is below
        // both versions in the table.
        QCOMPARE(VersionText(TVersionParts{}), QString());
        QCOMPARE(VersionNumber(TVersionParts{}), 0);
        // the program's own version is 10.0.0.N, above any file a user may bring
        QVERIFY(GetVersionNumber() >= 10000000);
        QVERIFY(GetVersionText().startsWith(QLatin1String("10.0 Rel 0 Bld ")));
    }

    // The zone named in TZ at start: the zoneinfo file /etc/localtime points to,
    // else /etc/timezone, else none (TZ then stays unset).
    void systemTimeZone_data()
    {
        QTest::addColumn<QString>("linkTarget");   // empty: no link
        QTest::addColumn<QString>("timezoneFile"); // empty: no file
        QTest::addColumn<QString>("expected");
        // Both sources are present and disagree; the link wins. The result carries a leading
        // colon, the TZ form that names a zone file.
        QTest::newRow("link") << "/usr/share/zoneinfo/America/New_York"
                              << "Etc/UTC\n"
                              << ":America/New_York";
        // The zone name is everything after zoneinfo/, however many levels it has. The link is
        // relative and leads nowhere from the temporary folder, so the name has to come from the
        // link's text.
        QTest::newRow("three levels") << "../usr/share/zoneinfo/America/Kentucky/Louisville"
                                      << ""
                                      << ":America/Kentucky/Louisville";
        // The posix/ folder holds a second copy of the zones and is dropped from the name.
        QTest::newRow("posix copy") << "/usr/share/zoneinfo/posix/Europe/Berlin"
                                    << ""
                                    << ":Europe/Berlin";
        QTest::newRow("file only") << ""
                                   << "America/Chicago\n"
                                   << ":America/Chicago";
        // A link that does not pass through zoneinfo gives no name, and the text file decides
        // instead.
        QTest::newRow("link outside zoneinfo") << "/opt/zones/local"
                                               << "Etc/UTC"
                                               << ":Etc/UTC";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }

    void systemTimeZone()
    {
        QFETCH(QString, linkTarget);
        QFETCH(QString, timezoneFile);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("localtime"));
        const QString file = dir.filePath(QStringLiteral("timezone"));
        if (!linkTarget.isEmpty())
            QVERIFY(QFile::link(linkTarget, link));
        // The file object ends with this block, which flushes the text to disk before it is read
        // below.
        if (!timezoneFile.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(timezoneFile.toUtf8());
        }
        QCOMPARE(TlvPaths::SystemTimeZoneSetting(link, file), expected);
    }

    // Tests and programs start with TZ named, so timestamps read from the
    // database are local times without the zone file read on each one.
    void timeZoneIsNamedAtStart()
    {
        const QByteArray before = qgetenv("TZ");
        qunsetenv("TZ");
        TlvPaths::PrepareTimeZone();
        // The expected value comes from the machine's own settings, so the test holds in any zone.
        // Where none is found both sides are empty, as an unset variable reads as an empty array.
        QCOMPARE(qgetenv("TZ"), TlvPaths::SystemTimeZoneSetting().toLocal8Bit());
        qputenv("TZ", ":Europe/Paris");
        TlvPaths::PrepareTimeZone(); // a TZ of the user's own stays
        QCOMPARE(qgetenv("TZ"), QByteArray(":Europe/Paris"));
        // A null array means TZ was not set at all, which differs from set but empty; each case is
        // put back as it was.
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
    }
};

// As these are value and file checks, a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
