#pragma once
#include <QString>

// The settings file may hold the database password ([db] password=): then it is
// the owner's alone (mode 0600), whoever wrote it. A file that holds the password
// and that others may read or write is made private; the line to log says so
// (empty when nothing was to be done). Every program that reads the settings
// calls it before it reads them.
QString MakePasswordSettingsPrivate(const QString &iniFile);
