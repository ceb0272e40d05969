#pragma once
#include <QString>

struct TVersionParts
{
    int major = 0, minor = 0, release = 0, build = 0;
    bool valid = false;
};

// The program's own version (from the build).
TVersionParts ProgramVersion();
// "10.0 Rel 0 Bld 1"; empty when there is no version.
QString VersionText(const TVersionParts &v);
// major * 1,000,000 + minor * 10,000 + release * 100 + build; 0 when there is none.
int VersionNumber(const TVersionParts &v);

QString GetVersionText();
int GetVersionNumber();

// The office the committee's reports are filed with ("Secretary of State"
// unless the build names another).
QString JurisdictionName();
