// The settings file: Windows profile semantics.
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
    QString write(const QTemporaryDir &dir, const QByteArray &content)
    {
        const QString name = dir.filePath("Tallivo.ini");
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return name;
    }
    QByteArray read(const QString &name)
    {
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void namesAreCaseInsensitiveAndFirstMatchWins()
    {
        QTemporaryDir dir;
        TIniFile ini(write(dir, "[General]\r\nLastOrg=123-4567\r\nlastorg=999-0000\r\n"
                                "[general]\r\nLastOrg=555-5555\r\n"));
        QCOMPARE(ini.ReadString("GENERAL", "LASTORG", "x"), QStringLiteral("123-4567"));
        QVERIFY(ini.ValueExists("general", "lastOrg"));
        QVERIFY(!ini.ValueExists("General", "Missing"));
        QVERIFY(ini.SectionExists("GENERAL"));
        QVERIFY(!ini.SectionExists("db"));
    }

    void valuesAreRaw()
    {
        QTemporaryDir dir;
        TIniFile ini(write(dir, "[db]\npath=\"C:\\data\\\"\nurl = http://x/y?a=b \n"));
        QCOMPARE(ini.ReadString("db", "path", ""), QStringLiteral("\"C:\\data\\\""));
        QCOMPARE(ini.ReadString("db", "url", ""), QStringLiteral("http://x/y?a=b"));
    }

    void writesKeepOrderAndReachTheFileAtOnce()
    {
        QTemporaryDir dir;
        const QString name = write(dir, "; comment\n[A]\nx=1\n\n[B]\ny=2\n");
        TIniFile ini(name);
        ini.WriteString("a", "X", "10"); // replaced in place, key spelling kept from the call
        ini.WriteString("A", "z", "3");  // appended to its section
        ini.WriteString("C", "w", "4");  // new section at the end
        QCOMPARE(read(name), QByteArray("; comment\r\n[A]\r\nX=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"
                                        "\r\n[C]\r\nw=4\r\n"));
        ini.DeleteKey("B", "y");
        QVERIFY(!TIniFile(name).ValueExists("B", "y"));
        ini.EraseSection("a");
        QVERIFY(!TIniFile(name).SectionExists("A"));
        QCOMPARE(TIniFile(name).ReadSection("C"), QStringList{"w"});
    }

    void newFileIsPrivate()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("sub/Tallivo.ini");
        TIniFile(name).WriteString("db", "password", "secret");
        QVERIFY(QFile::exists(name));
        QCOMPARE(QFile::permissions(name) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    void typedReads_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("one") << "1" << 1 << true;
        QTest::newRow("any non-zero") << "-7" << -7 << true;
        QTest::newRow("hex") << "0x10" << 16 << true;
        QTest::newRow("text gives default") << "true" << 42 << true;
        QTest::newRow("garbage gives default") << "1a" << 42 << true;
        QTest::newRow("empty gives default") << "" << 42 << true;
    }
    void typedReads()
    {
        QFETCH(QString, value);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        QTemporaryDir dir;
        TIniFile ini(write(dir, "[S]\nk=" + value.toUtf8() + "\n"));
        QCOMPARE(ini.ReadInteger("S", "k", 42), asInt);
        QCOMPARE(ini.ReadBool("S", "k", true), asBool);
    }

    void dateTimes()
    {
        QTemporaryDir dir;
        TIniFile ini(write(dir, "[U]\nbad=yesterday\nold=03/15/2014 2:03:27 PM\n"));
        const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
        QCOMPARE(ini.ReadDateTime("U", "bad", def), def);
        QCOMPARE(ini.ReadDateTime("U", "old", def),
                 QDateTime(QDate(2014, 3, 15), QTime(14, 3, 27)));
        const QDateTime t(QDate(2026, 12, 17), QTime(4, 9, 36));
        ini.WriteDateTime("U", "new", t);
        QCOMPARE(ini.ReadString("U", "new", ""), QStringLiteral("12/17/2026 04:09:36"));
        QCOMPARE(ini.ReadDateTime("U", "new", def), t);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
