#include "UpdateSite.h"

#include "IniFile.h"
#include "UpdateTestKey.h"

#include <QDir>
#include <QFileInfo>

TUpdateSite::TUpdateSite() = default;

QString TUpdateSite::descriptionUrl() const
{
    return server.url(QStringLiteral("/upd/tlvupdate.ini")).toString();
}

QString TUpdateSite::baseUrl() const
{
    return server.url(QStringLiteral("/files")).toString();
}

void TUpdateSite::publishDescriptionText(const QByteArray &text, const QByteArray &signature)
{
    server.setFile(QStringLiteral("/upd/tlvupdate.ini"), text);
    if (signature.isNull())
        server.removeRoute(QStringLiteral("/upd/tlvupdate.ini.sig"));
    else
        server.setFile(QStringLiteral("/upd/tlvupdate.ini.sig"), signature);
}

void TUpdateSite::publishDescription(const QStringList &fileLines, bool signIt)
{
    QByteArray text = "[GENERAL]\r\nName=Tallivo\r\n[FILES]\r\n";
    for (const QString &l : fileLines)
        text += l.toUtf8() + "\r\n";
    publishDescriptionText(text, signIt ? TlvTestKey::Sign(text) : QByteArray());
}

void TUpdateSite::publishComponent(const QString &name, const QByteArray &content, bool signIt,
                                   const QString &componentVersion)
{
    server.setFile(QStringLiteral("/files/") + name, content);
    if (signIt)
        server.setFile(QStringLiteral("/files/") + name + QStringLiteral(".sig"),
                       TlvTestKey::SignComponent(name, componentVersion, content));
    else
        server.removeRoute(QStringLiteral("/files/") + name + QStringLiteral(".sig"));
}

QString TUpdateSite::line(const QString &name, const QString &date, const QString &time,
                          const QString &folder, int run, const QString &componentVersion) const
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(name, componentVersion, date, time, baseUrl(), folder)
        .arg(run);
}

void TUpdateSite::configure(const QString &iniFile, const QString &lastUpdate) const
{
    QDir().mkpath(QFileInfo(iniFile).path());
    TIniFile ini(iniFile);
    ini.WriteString(QStringLiteral("UPDATER"), QStringLiteral("UpdateURL"), descriptionUrl());
    if (!lastUpdate.isEmpty())
        ini.WriteString(QStringLiteral("UPDATER"), QStringLiteral("LastSFUpdate"), lastUpdate);
}
