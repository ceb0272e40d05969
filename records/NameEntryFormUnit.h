#pragma once
#include "FieldBinder.h"
#include "Lookups.h"
#include "NameEditor.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TFieldBinder;
class TLookups;

// "Name Entry": one name of the open committee, laid out for its type.
class TNameEntryForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNameEntryForm(TLookups &lookups, QWidget *parent = nullptr);
    ~TNameEntryForm() override;

    // Prepares a new name (nameId -1) or the name nameId of the open committee;
    // the caller then shows the window. On a failure to read, shows "Exception
    // opening names table in name entry: " with the message and throws it on.
    void OpenName(int nameType, int nameId);
    void SetInitialName(const QString &text);
    // The new name's id after a save of a new name; -1 otherwise.
    int NameID() const { return m_editor.NameID(); }
    int NameType() const { return m_editor.NameType(); }
    TNameEditor &Editor() { return m_editor; }

    QWidget *FieldControl(const QString &field) const;
    QGroupBox *Group(const QString &name) const;
    QLabel *NameDescLabel = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void OKButtonClick();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // The groups, top to bottom; each adds its box to `groups`.
    void buildGeneralGroup(QVBoxLayout *groups);
    void buildCandidateGroup(QVBoxLayout *groups);
    void buildIndividualGroup(QVBoxLayout *groups);
    void buildCommitteeGroup(QVBoxLayout *groups);
    void buildCountyGroup(QVBoxLayout *groups);
    void buildExtraGroup(QVBoxLayout *groups);
    QGridLayout *addGroup(QVBoxLayout *groups, const QString &name, const QString &caption);
    // A captioned edit bound to a field, sized for it.
    QLineEdit *addEdit(QGridLayout *g, int row, int col, const QString &caption,
                       const QString &name, const QString &field, bool upper,
                       TMaskKind mask = TMaskKind::None);
    // A captioned drop-down list of a long list.
    QComboBox *addBox(QGridLayout *g, int row, int col, const QString &caption,
                      const QString &name);
    void fillLists();
    void ArrangeForNameType();
    bool FormCloseQuery();

    TLookups &m_lookups;
    TNameEditor m_editor;
    TFieldBinder *m_binder = nullptr;
    QList<QGroupBox *> m_groups;
    QWidget *m_phoneRow = nullptr;
    QLineEdit *m_user4 = nullptr;
    QLabel *m_user4Label = nullptr;
};

// The windows the data module shows when the user adds a name (TLookups::AddName):
// the type chooser and the name entry window, over the active window.
class TNameWindows : public TNameDialogs
{
public:
    explicit TNameWindows(TLookups &lookups) : m_lookups(&lookups) {}
    int SelectNameType(const QList<int> &nameTypes) override;
    int EnterNewName(int nameTypeId, const QString &name) override;

    // Gives the lookups these windows (the main window does so at start; the
    // names list makes sure of it before an add).
    static void Install(TLookups &lookups);

    // While one lives, the name entry window of an add is centred on this owner
    // (the names list adding a name) instead of the active window.
    class TOwner
    {
    public:
        explicit TOwner(QWidget *owner);
        ~TOwner();
        TOwner(const TOwner &) = delete;
        TOwner &operator=(const TOwner &) = delete;

    private:
        QPointer<QWidget> m_previous;
    };

private:
    TLookups *m_lookups;
};
