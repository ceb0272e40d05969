/*
 * Builds the preferences dialog in code and moves values between its controls and the options. The
 * constructor creates five tab pages and then calls FormCreate, which fills the controls from the
 * options. Nothing is written while the user edits: CloseButtonClick copies the controls back on
 * OK, and Cancel just rejects the dialog. The list of printer names read in FormCreate is kept,
 * because the chosen row is turned back into a name from it on OK.
 */
#include "OptionsFormUnit.h"
#include "Services.h"

#include "OptData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Adds one check box to the foot of a page's layout. The object name is given apart from the text,
// so the box can be found by it even if the caption changes; an empty hint leaves the box without
// a tool tip.
QCheckBox *check(QWidget *page, QVBoxLayout *layout, const char *name, const QString &text,
                 const QString &hint = QString())
{
    auto *c = new QCheckBox(text, page);
    c->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        c->setToolTip(hint);
    layout->addWidget(c);
    return c;
}

// Appends a page and returns its layout. The constructor then fetches the page itself by position,
// PageControl->widget(0) to widget(4), so the calls have to stay in the order of those numbers; a
// page put in between shifts the ones after it.
QVBoxLayout *page(QTabWidget *tabs, const QString &title)
{
    auto *w = new QWidget(tabs);
    auto *layout = new QVBoxLayout(w);
    tabs->addTab(w, title);
    return layout;
}
} // namespace

// Keeps a reference to the options and not a copy, so they have to outlive the dialog.
TOptionForm::TOptionForm(TOptData &opt, QWidget *owner) : QDialog(owner), m_opt(opt)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    // every page's tab shows whole: the window is as wide as the five need
    PageControl->setUsesScrollButtons(false);
    PageControl->setElideMode(Qt::ElideNone);
    layout->addWidget(PageControl);

    QVBoxLayout *general = page(PageControl, QStringLiteral("&General"));
    QWidget *g = PageControl->widget(0);
    ShowStatusBar = check(g, general, "ShowStatusBar", QStringLiteral("Show St&atus Bar"),
                          QStringLiteral("Display Status Bar"));
    ShowBalancesInLedger = check(g, general, "ShowBalancesInLedger",
                                 QStringLiteral("Show Balances in Transaction Lists"));
    ShowBalancesInAccounts = check(g, general, "ShowBalancesInAccounts",
                                   QStringLiteral("Show Balances in Account Lists"));
    Sounds = check(g, general, "Sounds", QStringLiteral("Confirmation Sounds"));
    general->addStretch(1);

    QVBoxLayout *printers = page(PageControl, QStringLiteral("&Printers"));
    auto *printerLabel = new QLabel(QStringLiteral("Default Prin&ter"), PageControl->widget(1));
    PrinterList = new QComboBox(PageControl->widget(1));
    PrinterList->setObjectName(QStringLiteral("PrinterList"));
    // The buddy makes the label's Alt+T shortcut move the focus to the combo box, since a label
    // cannot take the input itself.
    printerLabel->setBuddy(PrinterList);
    printers->addWidget(printerLabel);
    printers->addWidget(PrinterList);
    printers->addStretch(1);

    QVBoxLayout *startup = page(PageControl, QStringLiteral("&Startup"));
    QWidget *s = PageControl->widget(2);
    ShowSplash = check(s, startup, "ShowSplash", QStringLiteral("&Show Splash Screen"),
                       QStringLiteral("Show Splash Screen when program starts"));
    RestoreWindows =
        check(s, startup, "RestoreWindows", QStringLiteral("&Restore size and position of windows"),
              QStringLiteral("Restore the size and position of all windows when program starts"));
    startup->addStretch(1);

    QVBoxLayout *warnings = page(PageControl, QStringLiteral("&Warnings"));
    QWidget *wp = PageControl->widget(3);
    DisableOverlimitWarning =
        check(wp, warnings, "DisableOverlimitWarning",
              QStringLiteral("Disable warning if transaction will go over limit"));
    DisablePeriodCheck = check(wp, warnings, "DisablePeriodCheck",
                               QStringLiteral("Disable period check on transaction entry"));
    DisableLimitViolationsCheck =
        check(wp, warnings, "DisableLimitViolationsCheck",
              QStringLiteral("Disable campaign limit violations check on exit"));
    warnings->addStretch(1);

    QVBoxLayout *internet = page(PageControl, QStringLiteral("Internet"));
    internet->addWidget(
        new QLabel(QStringLiteral("Electronic Filing URL"), PageControl->widget(4)));
    FilingURL = new QLineEdit(PageControl->widget(4));
    FilingURL->setObjectName(QStringLiteral("FilingURL"));
    internet->addWidget(FilingURL);
    internet->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("OK"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // The default button answers the Enter key, so Enter in the URL field saves and closes.
    CloseButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(CloseButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(CloseButton, &QPushButton::clicked, this, &TOptionForm::CloseButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the last control is created, because it uses the controls without checking for
    // null.
    FormCreate();
    ShowStatusBar->setFocus();
}

// Loads the controls from the options. It clears the printer list before filling it, so a second
// call does not double the entries, but it does replace edits not yet saved.
void TOptionForm::FormCreate()
{
    const IPrinters *installed = TlvServices::Get().printers;
    // A printer service registered with the program takes precedence over the printers Qt reports.
    m_printers = installed ? installed->InstalledPrinters() : QPrinterInfo::availablePrinterNames();
    PrinterList->clear();
    PrinterList->addItem(QStringLiteral("<Default Printer>"));
    PrinterList->addItems(m_printers);
    // With no printers the combo box holds just the default entry and is disabled;
    // CloseButtonClick then leaves the stored printer alone.
    if (m_printers.isEmpty()) {
        PrinterList->setEnabled(false);
    } else {
        // Row 0 is the default entry, so names sit one row further down: the third printer has
        // index 2 and row 3. A name not in the list gives index -1 and so row 0.
        const int index = m_printers.indexOf(m_opt.Printer);
        PrinterList->setCurrentIndex(index + 1); // none chosen: the system default
    }
    ShowStatusBar->setChecked(m_opt.ShowStatusBar);
    ShowBalancesInLedger->setChecked(m_opt.ShowBalancesInLedger);
    ShowBalancesInAccounts->setChecked(m_opt.ShowBalancesInAccounts);
    Sounds->setChecked(m_opt.Sounds);
    ShowSplash->setChecked(m_opt.ShowSplash);
    RestoreWindows->setChecked(m_opt.RestoreWindows);
    DisableOverlimitWarning->setChecked(m_opt.DisableOverlimitWarning);
    DisablePeriodCheck->setChecked(m_opt.DisablePeriodCheck);
    DisableLimitViolationsCheck->setChecked(m_opt.DisableLimitViolationsCheck);
    FilingURL->setText(m_opt.FilingURL);
}

// Writes each control back to the options and closes with Accepted. It runs on OK only.
void TOptionForm::CloseButtonClick()
{
    // the setters in this order; the open windows follow their signals
    m_opt.SetShowStatusBar(ShowStatusBar->isChecked());
    m_opt.SetShowBalancesInLedger(ShowBalancesInLedger->isChecked());
    m_opt.SetShowBalancesInAccounts(ShowBalancesInAccounts->isChecked());
    m_opt.SetShowSplash(ShowSplash->isChecked());
    m_opt.SetRestoreWindows(RestoreWindows->isChecked());
    m_opt.SetDisablePeriodCheck(DisablePeriodCheck->isChecked());
    m_opt.SetDisableLimitViolationsCheck(DisableLimitViolationsCheck->isChecked());
    m_opt.SetDisableOverlimitWarning(DisableOverlimitWarning->isChecked());
    // These two are plain fields, assigned directly and not through a setter.
    m_opt.Sounds = Sounds->isChecked();
    m_opt.FilingURL = FilingURL->text();
    // Without installed printers there was nothing to choose from, so the stored printer name is
    // kept for when one is available again.
    if (!m_printers.isEmpty()) {
        // Undoes the shift made in FormCreate: row 3 gives index 2, the third name, while row 0
        // gives -1 and stores an empty name, which stands for the system default.
        const int index = PrinterList->currentIndex() - 1;
        m_opt.Printer = index >= 0 ? m_printers.value(index) : QString();
    }
    accept();
}
