#pragma once
#include "TestHttpServer.h"

#include <QByteArray>
#include <QString>

// An update server on 127.0.0.1 publishing a description and components signed
// with the test key, as a release publishes them.
class TUpdateSite
{
public:
    TUpdateSite();
    bool start() { return server.start(); }

    // "/upd/tlvupdate.ini" on the server.
    QString descriptionUrl() const;
    // The base address the FILES lines name ("http://127.0.0.1:<port>/files").
    QString baseUrl() const;

    // The description with the given FILES lines ("key=value"), and its signature.
    void publishDescription(const QStringList &fileLines, bool signIt = true);
    void publishDescriptionText(const QByteArray &text, const QByteArray &signature);
    // The version the site publishes unless told otherwise: newer than any build's.
    static QString version() { return QStringLiteral("99.0.0.40"); }
    // A component under the base address, with its signature ("Name.sig") for
    // that version.
    void publishComponent(const QString &name, const QByteArray &content, bool signIt = true,
                          const QString &componentVersion = version());
    // A FILES value: name, version, date, time, base, folder, run flag.
    QString line(const QString &name, const QString &date, const QString &time,
                 const QString &folder = QStringLiteral("<INSTALLDIR>"), int run = 0,
                 const QString &componentVersion = version()) const;

    // Writes UpdateURL (and LastSFUpdate when given) into the settings file.
    void configure(const QString &iniFile, const QString &lastUpdate = QString()) const;

    TTestHttpServer server;
};
