/*
 * Declares the preferences dialog, which copies the options into its controls when built and
 * writes them back on OK.
 */
#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TOptData;

// "Preferences": edits the options through their setters; the open windows follow
// the options' own signals.
class TOptionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOptionForm(TOptData &opt, QWidget *owner = nullptr);

    // Run by the constructor once the controls exist.
    void FormCreate();
    void CloseButtonClick();

    QTabWidget *PageControl = nullptr;
    QCheckBox *ShowStatusBar = nullptr;
    QCheckBox *ShowBalancesInLedger = nullptr;
    QCheckBox *ShowBalancesInAccounts = nullptr;
    QCheckBox *Sounds = nullptr;
    QComboBox *PrinterList = nullptr;
    QCheckBox *ShowSplash = nullptr;
    QCheckBox *RestoreWindows = nullptr;
    QCheckBox *DisableOverlimitWarning = nullptr;
    QCheckBox *DisablePeriodCheck = nullptr;
    QCheckBox *DisableLimitViolationsCheck = nullptr;
    QLineEdit *FilingURL = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    // Not owned.
    TOptData &m_opt;
    // Names behind PrinterList without its leading default entry: item i is row i + 1.
    QStringList m_printers;
};
