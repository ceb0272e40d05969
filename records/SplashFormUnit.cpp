/*
 * Draws one fixed 400 by 266 window that serves two uses, told apart at run time by isModal():
 * non-modal it is the splash, modal it is the about box. The constructor does all the building,
 * laying labels at fixed positions over a picture read from disk or painted in code. The event
 * handlers afterwards only reveal the proxy line or take the window away.
 */
#include "SplashFormUnit.h"

#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {
// The built-in picture: the program's colours with its name.
QPixmap builtInPicture()
{
    // Keep this the same size as the window: the text rectangle below is laid out for a width of
    // 400.
    QPixmap pix(400, 266);
    pix.fill(QColor(224, 204, 158));
    QPainter p(&pix);
    p.setPen(QColor(90, 60, 20));
    QFont f(QStringLiteral("Arial"), 28, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(0, 40, 400, 60), Qt::AlignCenter, QStringLiteral("Tallivo"));
    return pix;
}

// The parent owns the label returned. onWhite puts a white background behind text that would
// otherwise lie directly on the picture.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
              Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter, bool onWhite = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    l->setAlignment(align);
    if (onWhite)
        l->setStyleSheet(QStringLiteral("background: white;"));
    return l;
}
} // namespace

TSplashForm::TSplashForm(bool usingProxy, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SplashForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(400, 266);
    // The class selector confines the colour to the window itself; an unqualified rule would also
    // reach the child labels and the button.
    setStyleSheet(QStringLiteral("TSplashForm { background: rgb(224, 204, 158); }"));
    // Created before the other children because later siblings stack above earlier ones; created
    // last, it would cover the texts.
    BackgroundImage = new QLabel(this);
    BackgroundImage->setObjectName(QStringLiteral("BackgroundImage"));
    BackgroundImage->setGeometry(rect());
    BackgroundImage->setAlignment(Qt::AlignCenter);
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tqsplash_full.bmp"));
    QPixmap picture;
    // A file that exists but cannot be read as an image also falls back to the built-in picture.
    if (!QFile::exists(file) || !picture.load(file))
        picture = builtInPicture();
    // The proportions are kept, so a square file of 532 by 532 becomes 266 by 266 and leaves 67
    // pixels of window colour on each side.
    BackgroundImage->setPixmap(
        picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    const QString versionText = GetVersionText();
    Version = label(this, "Version", QStringLiteral("Version ") + versionText,
                    QRect(200, 110, 190, 18), Qt::AlignRight | Qt::AlignVCenter, true);
    EditionNameLbl =
        label(this, "EditionNameLbl", EditionText(JurisdictionName()), QRect(10, 132, 380, 18));
    EditionNameLbl->setWordWrap(false);
    Label3 = label(this, "Label3", QStringLiteral("Tallivo Software"), QRect(200, 154, 190, 18));
    DevelopedLbl = label(this, "DevelopedLbl",
                         QStringLiteral("Bookkeeping and disclosure reports for political "
                                        "committees"),
                         QRect(10, 176, 380, 18), Qt::AlignRight | Qt::AlignVCenter, true);
    msg = label(this, "msg", QStringLiteral("Loading ... Please Wait"), QRect(0, 206, 400, 20),
                Qt::AlignCenter);
    ProxyStatusLabel =
        label(this, "ProxyStatusLabel",
              usingProxy ? QStringLiteral("Using proxy") : QStringLiteral("Not using Proxy"),
              QRect(200, 240, 110, 18), Qt::AlignRight | Qt::AlignVCenter, true);
    ProxyStatusLabel->hide();
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(320, 232, 70, 26);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

QString TSplashForm::EditionText(const QString &jurisdiction)
{
    // The prefix takes 7 of the 97 characters, so at most 90 characters of the jurisdiction
    // remain.
    return (QStringLiteral("2013 - ") + jurisdiction).left(97);
}

bool TSplashForm::event(QEvent *event)
{
    // Qt sends WindowBlocked when a modal window opens over this one. The hide is queued so that
    // it runs after the event has been handled, and the about box, being modal, is exempt.
    if (event->type() == QEvent::WindowBlocked && !isModal() && isVisible())
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    return QDialog::event(event);
}

void TSplashForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_P && (event->modifiers() & Qt::AltModifier)) {
        ProxyStatusLabel->show();
        return;
    }
    QDialog::keyPressEvent(event); // Esc presses OK (closes)
}

void TSplashForm::mousePressEvent(QMouseEvent *event)
{
    // Presses on the plain labels arrive here too, since QLabel leaves them to its parent.
    // reject() ends a modal run with a result, while the splash has none to give and is only
    // hidden.
    QDialog::mousePressEvent(event);
    // a click anywhere closes the about box and hides the splash
    if (isModal())
        reject();
    else
        hide();
}
