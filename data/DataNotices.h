#pragma once
#include "DataPart.h"

#include <QObject>

// The notices of the data module the open list and register windows subscribe to,
// apart from the module itself: the module sends each of its own notices on here
// as it gives it.
class TDataNotices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Every routine that writes a transaction or a name ends with this, at once.
    void openWindowsRefreshRequested();
    // What changed since the open windows were last told, once per turn of the
    // event loop.
    void openWindowsChanged(const TDataChanges &changes);
};
