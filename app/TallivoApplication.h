#pragma once
#include <QApplication>
#include <exception>

// The program's application object: no exception crosses the event loop; what
// reaches it is logged as "App Exception: " + message and shown.
class TTallivoApplication : public QApplication
{
public:
    TTallivoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The application-wide error handler (also called by start-up code that catches).
void HandleAppException(const QString &message);

// The same for what was thrown: a database failure is shown in the user's words
// (TDbError::message()), its engine text written to the log.
void HandleAppException(const std::exception &e);

// Where the settings file's failed saves go: the first of a run of failures to the
// general handler (shown and logged), the later ones to the log only.
void ReportSettingsSaveFailure(const QString &message, bool firstTime);
