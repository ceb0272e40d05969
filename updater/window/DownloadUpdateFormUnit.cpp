/*
 * Shows the update as a two-page window in which Next runs one engine step at a time, and Step
 * says which: 0 checks and lists, 1 downloads and applies, 3 starts the updated programs and
 * closes. The engine blocks the window's thread and reports through callbacks, which fill the
 * memo, bar and log and then let waiting events run. A click or a close can therefore arrive in
 * the middle of a step. m_running turns a second Next away, while a close aborts the transfer and
 * is remembered in m_closeRequested until the step has returned.
 */
#include "DownloadUpdateFormUnit.h"

#include "LogFile.h"
#include "RunningLock.h"
#include "UserInteraction.h"
#include "Version.h"
#include "WebUpdaterUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <exception>

namespace {
// Makes a read-only text box that looks like a label. The parent given here owns it.
QPlainTextEdit *flatMemo(QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setBackgroundRole(QPalette::Window);
    // The text is drawn on the viewport, which has a background role of its own, so setting the
    // frame's role alone would leave the text area in the edit colour.
    memo->viewport()->setBackgroundRole(QPalette::Window);
    memo->setAutoFillBackground(false);
    return memo;
}

QPixmap stripPicture(const QSize &size)
{
    QPixmap picture(size);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
    g.setColorAt(1, QColor(0x4f, 0x86, 0xc6));
    p.fillRect(picture.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(16);
    p.setFont(f);
    // The origin moves near the bottom edge and the axes turn a quarter anticlockwise, so the text
    // runs upwards. Its letters then lie to the left of the baseline, which is why the baseline
    // sits 8 pixels right of the middle: a 120 by 226 strip puts it at (68, 210).
    p.translate(size.width() / 2 + 8, size.height() - 16);
    p.rotate(-90);
    p.drawText(0, 0, QStringLiteral("Tallivo Update"));
    return picture;
}
} // namespace

// Places the widgets at fixed positions, which the fixed window size allows; their Qt parents
// delete them. An exception from FormCreate leaves the constructor and reaches the caller.
TDownloadUpdateForm::TDownloadUpdateForm(const QString &targetExe, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DownloadUpdateForm"));
    setWindowTitle(QStringLiteral("Tallivo Updater"));
    setFixedSize(523, 281);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 122, 228);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    // The geometry comes before the picture, which is painted at the label's size. contentsRect
    // leaves the panel's frame uncovered.
    Image1->setGeometry(Panel1->contentsRect());
    Image1->setPixmap(stripPicture(Image1->size()));

    Pages = new QStackedWidget(this);
    Pages->setGeometry(138, 8, 379, 228);
    Page1 = new QWidget(Pages);
    Page1->setObjectName(QStringLiteral("Page1"));
    Label5 = new QLabel(QStringLiteral("Welcome to Tallivo Software Update Tool"), Page1);
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);
    Label5->setGeometry(4, 4, 371, 24);
    InstructionsMemo = flatMemo(Page1);
    InstructionsMemo->setObjectName(QStringLiteral("InstructionsMemo"));
    InstructionsMemo->setGeometry(4, 36, 371, 188);
    for (const char *line :
         {"Updater will check for updates to the Tallivo ", "Software on the Internet.", "",
          "An Internet connection is required and you must be ", "connected before proceeding.", "",
          "Click Next to download any updates and apply them."})
        InstructionsMemo->appendPlainText(QString::fromLatin1(line));
    Pages->addWidget(Page1);

    Page2 = new QWidget(Pages);
    Page2->setObjectName(QStringLiteral("Page2"));
    StatusListBox = new QTreeWidget(Page2);
    StatusListBox->setObjectName(QStringLiteral("StatusListBox"));
    StatusListBox->setRootIsDecorated(false);
    StatusListBox->setHeaderLabels({QStringLiteral("Component"), QStringLiteral("Version"),
                                    QStringLiteral("Date"), QStringLiteral("Run")});
    StatusListBox->setGeometry(0, 0, 379, 104);
    const int widths[] = {141, 60, 120, 40};
    for (int i = 0; i < 4; ++i)
        StatusListBox->setColumnWidth(i, widths[i]);
    StatusListBox->setUniformRowHeights(true);
    StatusMemo = flatMemo(Page2);
    StatusMemo->setObjectName(QStringLiteral("StatusMemo"));
    StatusMemo->setGeometry(0, 108, 379, 96);
    DownloadProgressBar = new QProgressBar(Page2);
    DownloadProgressBar->setObjectName(QStringLiteral("DownloadProgressBar"));
    DownloadProgressBar->setRange(0, 100);
    DownloadProgressBar->setTextVisible(false);
    DownloadProgressBar->setGeometry(0, 208, 379, 16);
    Pages->addWidget(Page2);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 240, 507, 4);
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setGeometry(8, 250, 250, 24);
    NextButton = new QPushButton(QStringLiteral("Next >"), this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setGeometry(355, 250, 75, 25);
    NextButton->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(440, 250, 75, 25);
    connect(NextButton, &QPushButton::clicked, this, &TDownloadUpdateForm::NextButtonClick);
    connect(Button2, &QPushButton::clicked, this, &TDownloadUpdateForm::Button2Click);

    // Must be set before FormCreate, which fills in a default path when it is empty and loads the
    // settings with it.
    TargetExe = targetExe;
    FormCreate();
}

// Releases the engine while the child widgets still exist; QWidget's own destructor deletes them
// only after this body has run.
TDownloadUpdateForm::~TDownloadUpdateForm()
{
    FormDestroy();
}

void TDownloadUpdateForm::FormCreate()
{
    DownloadProgressBar->hide();
    Step = 0;
    Pages->setCurrentWidget(Page1);
    StatusMemo->clear();
    VersionLabel->setText(QStringLiteral("Version ") + GetVersionText());
    // The name is appended without a separator, so ProgramFolder() has to end with one.
    if (TargetExe.isEmpty())
        TargetExe = ProgramFolder() + QStringLiteral("Tallivo");
    m_updater = std::make_unique<TWebUpdater>();
    // the window lets the Cancel button through while a transfer runs
    m_updater->IdHTTP.options.allowUserInput = true;
    m_log = std::make_unique<TLogFile>();
    m_log->SetPrefix(QStringLiteral("tqu"));
    m_log->SetExtension(QStringLiteral("LOG"));
    m_log->SetAddMSecs(true);
    m_log->SetAddDate(false);
    m_log->SetPurgeDays(30);
    m_log->SetPath(TWebUpdater::GetDataFolder() + QStringLiteral("log/"));
    m_updater->LoadSettings(TargetExe);
    // The callbacks hold a plain pointer to this window. That holds good because the window owns
    // the engine and destroys it first.
    m_updater->OnDownloadProgress = [this](qint64 count) { UpdaterProgress(count); };
    m_updater->OnDownloadBegin = [this](qint64 max) { UpdaterDownloadBegin(max); };
    m_updater->OnDownloadEnd = [this] { UpdaterDownloadEnd(); };
    m_updater->OnStatus = [this](const QString &msg) { UpdaterStatus(msg); };
}

// The engine goes before the log because its OnStatus callback writes to m_log.
void TDownloadUpdateForm::FormDestroy()
{
    m_updater.reset();
    m_log.reset();
}

// Returns the rows as they were given to AddRow, from the text kept in the first column's user
// data, not put together again from the columns.
QStringList TDownloadUpdateForm::ListRows() const
{
    QStringList rows;
    for (int i = 0; i < StatusListBox->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = StatusListBox->topLevelItem(i);
        rows << item->data(0, Qt::UserRole).toString();
    }
    return rows;
}

QStringList TDownloadUpdateForm::MemoLines() const
{
    const QString text = StatusMemo->toPlainText();
    // Splitting an empty text would give one empty line, so an empty memo is answered with an
    // empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TDownloadUpdateForm::AddRow(const QString &row)
{
    auto *item = new QTreeWidgetItem(StatusListBox, row.split(QLatin1Char(';')));
    item->setData(0, Qt::UserRole, row);
}

// Call it after the rows are added, since the date column is measured from its contents.
void TDownloadUpdateForm::FitColumns()
{
    // a date with its time needs more than the date column's 120 in this font:
    // the date column grows and the component column gives up what it needs
    StatusListBox->resizeColumnToContents(2);
    StatusListBox->setColumnWidth(2, qMax(120, StatusListBox->columnWidth(2)));
    const int rest = StatusListBox->viewport()->width() - StatusListBox->columnWidth(1) -
                     StatusListBox->columnWidth(2) - StatusListBox->columnWidth(3);
    // With a viewport of 377 and the other columns at 60, 150 and 40, the component column gets
    // 127. It stays between 80 and 141 whatever is left over.
    StatusListBox->setColumnWidth(0, qBound(80, rest, 141));
}

// Handles waiting events from inside an engine call, so the button handlers and closeEvent can run
// before that call returns. Code that calls this must expect m_closeRequested to change.
void TDownloadUpdateForm::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TDownloadUpdateForm::UpdaterStatus(const QString &msg)
{
    StatusMemo->appendPlainText(msg);
    m_log->Log(msg);
    ProcessMessages();
}

void TDownloadUpdateForm::UpdaterDownloadBegin(qint64 max)
{
    // a size the server does not give shows a busy bar
    DownloadProgressBar->setRange(0, max > 0 ? 100 : 0);
    DownloadProgressBar->setValue(0);
    DownloadProgressBar->show();
    StatusMemo->appendPlainText(QStringLiteral("Downloading ") + m_updater->CurrentName +
                                QStringLiteral("(") + QString::number(max) + QStringLiteral(")"));
    ProcessMessages();
}

void TDownloadUpdateForm::UpdaterProgress(qint64 count)
{
    // The bar counts in percent: 3000000 of 4000000 bytes gives 75, and more bytes than announced
    // stay at 100. With no known size the division is skipped and the bar stays busy, but events
    // are still handled.
    if (m_updater->WorkMax > 0)
        DownloadProgressBar->setValue(int(qMin<qint64>(count * 100 / m_updater->WorkMax, 100)));
    ProcessMessages();
}

void TDownloadUpdateForm::UpdaterDownloadEnd()
{
    DownloadProgressBar->hide();
    ProcessMessages();
}

// Runs one step and restores the cursor and the button even when the step throws, as the exception
// is caught here and does not pass into Qt's event loop.
void TDownloadUpdateForm::NextButtonClick()
{
    if (m_running || m_closing)
        return;
    m_running = true;
    NextButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        RunStep();
    } catch (const std::exception &e) {
        // the step ends early; Step keeps its value, so Next repeats it
        MessageDlg(QString::fromLocal8Bit(e.what()), TMsgKind::Error, TMsgButton::Ok);
    }
    QApplication::restoreOverrideCursor();
    m_running = false;
    NextButton->setEnabled(true);
    // Comes after m_running is cleared; otherwise closeEvent would refuse this close as well.
    if (m_closeRequested)
        close();
}

// Step is changed at the end of a case, so an early return or an exception leaves the same step
// for the next click.
void TDownloadUpdateForm::RunStep()
{
    switch (Step) {
    case 0: {
        if (TRunningLock::IsHeld(TRunningLock::LockFileName(TWebUpdater::GetDataFolder()))) {
            ShowMessage(QStringLiteral("Tallivo is still running. Please close it before "
                                       "continuing"));
            return;
        }
        Pages->setCurrentWidget(Page2);
        // On -1 neither branch runs: the engine's messages stay in the memo and Step stays 0, so
        // Next checks again.
        const int r = m_updater->CheckForUpdates();
        if (r == 0) {
            StatusMemo->clear();
            AddRow(QStringLiteral("<no updates>"));
            StatusMemo->appendPlainText(QStringLiteral("You software is up to date."));
            Step = 3;
        } else if (r == 1) {
            for (const auto &mod : m_updater->Mods)
                AddRow(mod->Name + QLatin1Char(';') + TWebUpdater::VersionToString(mod->Version) +
                       QLatin1Char(';') + TWebUpdater::DateTimeText(mod->Date) +
                       (mod->Run ? QStringLiteral(";YES") : QStringLiteral(";NO")));
            FitColumns();
            StatusMemo->clear();
            StatusMemo->appendPlainText(QStringLiteral("Updates are available."));
            StatusMemo->appendPlainText(QString());
            StatusMemo->appendPlainText(QStringLiteral("Click Next to download and apply update."));
            Step = 1;
        }
        return;
    }
    case 1:
        StatusMemo->clear();
        if (m_updater->DownloadUpdates()) {
            DownloadProgressBar->hide();
            StatusMemo->clear();
            StatusMemo->appendPlainText(QStringLiteral("Update(s) downloaded successfully."));
            StatusMemo->appendPlainText(QString());
            // Runs only after DownloadUpdates returned true, because it works on the files and
            // signatures which that call recorded in Mods.
            if (m_updater->ApplyUpdates().IsDone()) {
                StatusMemo->appendPlainText(QStringLiteral("Update(s) applied successfully."));
            } else {
                StatusMemo->clear();
                StatusMemo->appendPlainText(QStringLiteral("Error applying update(s)."));
            }
            StatusMemo->appendPlainText(QString());
            StatusMemo->appendPlainText(QStringLiteral("Click Next to continue."));
        }
        // Reached after success and failure alike, so the next click goes on to the last step and
        // does not download again.
        Step = 3;
        return;
    case 3:
        m_updater->RunUpdatedFiles();
        // A direct close() here would meet m_running still set and be treated as a cancel. The
        // request is left for NextButtonClick to carry out.
        m_closeRequested = true;
        return;
    default:
        return;
    }
}

void TDownloadUpdateForm::Button2Click()
{
    close();
}

// QDialog's own reject hides the window without a close event, which would pass by the check for a
// running step.
void TDownloadUpdateForm::reject()
{
    close(); // Escape: as Cancel
}

// Does not call QDialog's version, which would call reject and so come back to close().
void TDownloadUpdateForm::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // the engine's call returns first; the window closes after it
        m_closeRequested = true;
        // Makes the running transfer return false; RunStep then ends and NextButtonClick closes
        // the window.
        m_updater->Abort();
        event->ignore();
        return;
    }
    // Stops a click still waiting in the event queue from starting another step.
    m_closing = true;
    event->accept(); // the window closes; the updater ends with its last window
}
