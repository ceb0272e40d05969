#pragma once
#include "NameEditor.h"

#include <QDialog>
#include <QList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFieldBinder;
class Tdm;

// "Name Entry": one name of the open committee, laid out for its type.
class TNameEntryForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNameEntryForm(Tdm &dm, QWidget *parent = nullptr);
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

    // Lets the user add a name: the type chooser when types is empty, several or
    // the single -1, then the entry window with the name filled in. The new
    // NAMEID, or -1 when nothing was added.
    static int AddName(QWidget *parent, const QString &name, const QList<int> &types);

    QWidget *FieldControl(const QString &field) const;
    QGroupBox *Group(const QString &name) const;
    QLabel *NameDescLabel = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void OKButtonClick();

protected:
    void reject() override;

private:
    void build();
    void fillLists();
    void ArrangeForNameType();
    bool FormCloseQuery();

    Tdm &m_dm;
    TNameEditor m_editor;
    TFieldBinder *m_binder = nullptr;
    QList<QGroupBox *> m_groups;
    QWidget *m_phoneRow = nullptr;
    QLineEdit *m_user4 = nullptr;
    QLabel *m_user4Label = nullptr;
};
