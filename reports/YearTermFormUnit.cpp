/*
 * Builds a modal-style dialog with two spin boxes, a year and a term, above an OK and a Cancel
 * button. It stores nothing itself: the buttons only end the dialog as accepted or rejected, and
 * the caller reads the values from the public sbYear and sbTerm.
 */
#include "YearTermFormUnit.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

TYearTermForm::TYearTermForm(int minYear, int maxYear, int startYear, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("YearTermForm"));
    setWindowTitle(QStringLiteral("Year and Term"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *intro = new QLabel(
        QStringLiteral("In order to properly calculate summary values, the program needs to "
                       "know the election year of the candidate and the term of the office "
                       "sought."));
    intro->setWordWrap(true);
    auto *missing = new QLabel(
        QStringLiteral("You haven't set those values in the committee information.   Either go "
                       "to committee properties and enter that information permanently or enter "
                       "it for temporary use here."));
    missing->setWordWrap(true);

    sbYear = new QSpinBox;
    sbYear->setObjectName(QStringLiteral("sbYear"));
    // The range comes before the value, since a new spin box stops at 99 and would clamp a year.
    // qMax keeps the upper end from falling below minYear.
    sbYear->setRange(minYear, qMax(minYear, maxYear));
    sbYear->setSingleStep(2);
    // A start outside the range moves to the nearest end: 2015 within 2000 to 2010 becomes 2010.
    // The arrows step by two from there, so they keep its parity until they hit a limit.
    sbYear->setValue(qBound(minYear, startYear, qMax(minYear, maxYear)));
    sbTerm = new QSpinBox;
    sbTerm->setObjectName(QStringLiteral("sbTerm"));
    // The arrows offer 2, 4 and 6, but a typed 3 or 5 is accepted as well.
    sbTerm->setRange(2, 6);
    sbTerm->setSingleStep(2);
    sbTerm->setValue(2);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Election year for candidate"), sbYear);
    form->addRow(QStringLiteral("Term in Years for office sought"), sbTerm);

    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Created without a parent, the labels, boxes and buttons pass to the dialog through this
    // layout and are deleted with it.
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(intro);
    lay->addWidget(missing);
    lay->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);
    // Follows the filled layout, because the height comes from its size hint, and precedes the
    // centring, which uses the new size.
    resize(420, sizeHint().height());
    // Without a screen the pointer is null and the placing is left to the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
