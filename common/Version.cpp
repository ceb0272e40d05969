/*
 * Turns the build's version macros into a display text and a single comparable number; parts not
 * marked valid give an empty text and 0.
 */
#include "Version.h"

#include "TallivoVersion.h"

TVersionParts ProgramVersion()
{
    return {TALLIVO_VERSION_MAJOR, TALLIVO_VERSION_MINOR, TALLIVO_VERSION_RELEASE,
            TALLIVO_VERSION_BUILD, true};
}

QString VersionText(const TVersionParts &v)
{
    if (!v.valid)
        return QString();
    return QStringLiteral("%1.%2 Rel %3 Bld %4")
        .arg(v.major)
        .arg(v.minor)
        .arg(v.release)
        .arg(v.build);
}

int VersionNumber(const TVersionParts &v)
{
    if (!v.valid)
        return 0;
    // 10.0 Rel 0 Bld 1 gives 10000001; the order holds while minor, release and build stay below
    // 100.
    return v.major * 1000000 + v.minor * 10000 + v.release * 100 + v.build;
}

QString GetVersionText()
{
    return VersionText(ProgramVersion());
}

int GetVersionNumber()
{
    return VersionNumber(ProgramVersion());
}

QString JurisdictionName()
{
    return QStringLiteral(TALLIVO_JURISDICTION_NAME);
}
