#pragma once
#include <QString>

// The folders both programs share.
namespace TlvPaths {
// $TALLIVO_DATA_DIR when set, else the all-users data location + "/Tallivo_NORL/";
// always with a trailing "/".
QString DataFolder();
// DataFolder(), created with all missing parents (MakeFolders).
QString ForceDataFolder();
// Makes the folder and every missing parent, each one made here with mode 0700
// (the owner's only: the data folder holds the books, the log and the backups);
// folders that exist are left as they are. false when the folder is not there
// afterwards.
bool MakeFolders(const QString &path);
// "Tallivo.ini" in the data folder.
QString IniFileName();
// $TEMP + "/tlv/" when TEMP is set, else the system temporary folder +
// "/tlv-<uid>/"; created with mode 0700 and checked to belong to the user.
// Throws std::runtime_error with a readable message when that fails.
QString ForceTempFolder();
// Points embedded Firebird at a lock folder of the user's own (FIREBIRD_LOCK):
// the one the environment names, else $XDG_RUNTIME_DIR/firebird or
// /tmp/firebird-<uid>. Like the temporary folder it is created with mode 0700,
// refused when it belongs to another user and closed to others when it is the
// user's own but open. Throws std::runtime_error with a readable message when it
// is refused. Call before the first database call.
QString PrepareFirebirdLock();
// Makes the folder (with its parents) and checks it as above; false with the
// reason in *error when it cannot be made or belongs to another user.
bool MakePrivateFolder(const QString &path, QString *error);
// Names the system's time zone in TZ (":Area/City"), unless TZ is already set.
// With TZ unset the C library reads the zone file again on every conversion to
// local time, which every timestamp read from the database goes through. Call at
// start, before the first database call.
void PrepareTimeZone();
// The zone the system uses, as ":Area/City": the target of /etc/localtime inside
// a zoneinfo folder, else the name in /etc/timezone; empty when neither names one.
QString SystemTimeZoneSetting(const QString &localtimeLink = QStringLiteral("/etc/localtime"),
                              const QString &timezoneFile = QStringLiteral("/etc/timezone"));
} // namespace TlvPaths
