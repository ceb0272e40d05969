#pragma once
#include "CommitteeEditor.h"
#include "WindowParts.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TFieldBinder;

// "Committee Properties": the six pages that describe a committee, the checks
// of Finish and the question of Cancel. Works on a TCommitteeEditor.
class TCommitteeInfoForm : public QDialog
{
    Q_OBJECT
public:
    enum class TMode { New, Current };

    // New: a new committee row; Current: the open committee. Throws TDbError
    // when the committee cannot be read.
    TCommitteeInfoForm(const TCommitteeParts &parts, TMode mode, QWidget *parent = nullptr);
    ~TCommitteeInfoForm() override;

    // The New Committee command: shows the window for a new committee; true when
    // it was saved (its filer id in *filerId; the committee data set stands on it).
    static bool NewCommittee(const TCommitteeParts &parts, QWidget *parent,
                             QString *filerId = nullptr);
    // The Committee Properties command on the open committee; true on OK.
    static bool EditCommittee(const TCommitteeParts &parts, QWidget *parent);

    TCommitteeEditor &Editor() { return m_editor; }
    QTabWidget *PageControl() const { return m_pages; }
    QWidget *Page(TCommitteeEditor::TPage page) const;
    bool PageVisible(TCommitteeEditor::TPage page) const;
    QWidget *FieldControl(const QString &field) const;
    QPushButton *btnPrev = nullptr;
    QPushButton *btnNext = nullptr;
    QPushButton *btnFinish = nullptr;
    QPushButton *btnCancel = nullptr;
    QGroupBox *ForAgainstEdit = nullptr;
    QLabel *ForAgainstLabel = nullptr;

    void btnFinishClick();
    void btnCancelClick();
    void btnNextClick();
    void btnPrevClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPages();
    // One page each, in the order of the tabs.
    QGridLayout *newPage(TCommitteeEditor::TPage page, const QString &name, const QString &caption);
    void buildCommitteePage();
    void buildContinuedPage();
    void buildPersonPage(TCommitteeEditor::TPage page, const QString &pageName,
                         const QString &caption, const QString &p, const QString &P,
                         bool nameUpper);
    void buildCandidatePage();
    void buildDesigneePage();
    void fillLists();
    void srcOrgsDataChange(const QString &field);
    void applyTypeVisibility();
    void showForAgainst();
    void pageChanged();
    void goToProblem(TCommitteeEditor::TPage page, const QString &field);
    // A zip, phone or year typed only in part: says so, goes to it and is false.
    bool checkTypedNumbers();
    QLineEdit *addEdit(QGridLayout *grid, int row, int col, const QString &caption,
                       const QString &name, const QString &field, bool upper = false, int mask = 0,
                       int maxLength = -1);
    QComboBox *addStateBox(QGridLayout *grid, int row, int col, const QString &caption,
                           const QString &name, const QString &field);
    // The two address lines, city and state, and zip from row on, the controls named
    // ctl + "Address1" … and bound to field + "ADDRESS1" …; the state box is named
    // stateName.
    void addAddress(QGridLayout *grid, int row, const QString &ctl, const QString &field,
                    const QString &stateName, bool zipUpper);

    TCommitteeParts m_parts;
    TCommitteeEditor m_editor;
    TFieldBinder *m_binder = nullptr;
    QTabWidget *m_pages = nullptr;
    QMap<TCommitteeEditor::TPage, QWidget *> m_pageWidgets;
    QList<QComboBox *> m_stateBoxes;
    QComboBox *m_typeBox = nullptr;
    QComboBox *m_officeBox = nullptr;
    QComboBox *m_countyBox = nullptr;
    QRadioButton *m_support = nullptr;
    QRadioButton *m_oppose = nullptr;
    bool m_shown = false;
    bool m_newCommittee = false;
};
