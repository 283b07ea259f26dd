/*
 * Builds a fixed-size about box out of labels placed by hand over a painted background. The mail
 * and web values are links: an event filter on them opens the address on a mouse press and shows a
 * pointing-hand override cursor while the mouse is over them. The filter also watches the
 * background, so moving onto it takes the hand back. Hiding or destroying the box also takes the
 * hand back, so no override cursor outlives the box.
 */
#include "AboutDialog.h"

#include "core/app/ProjectInfo.h"
#include "gui/MessageService.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace kv::gui {

namespace {

// Every geometry below is measured from these two numbers; the background is painted at exactly
// this size and the dialog is fixed to it.
constexpr int kWidth = 415;
constexpr int kHeight = 244;

// Vertical gradient from dark at the top to pale at the bottom, with three cards. Each card is
// shifted 14 px right and 12 px down from the one before: the first is at (270,40) and the last at
// (298,64). At 100×64 the last card still ends inside the picture, at x 398 and y 128.
QPixmap backgroundPicture()
{
    QPixmap picture(kWidth, kHeight);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(0x1E, 0x3C, 0x78));
    sky.setColorAt(0.55, QColor(0x6A, 0x9F, 0xD8));
    sky.setColorAt(1.0, QColor(0xE8, 0xF0, 0xFA));
    painter.fillRect(picture.rect(), sky);
    // A stack of ticket cards on the right.
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        const QRectF card(270 + i * 14, 40 + i * 12, 100, 64);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x60), 1));
        painter.setBrush(QColor(0xFF, 0xFC, 0xE8));
        painter.drawRoundedRect(card, 4, 4);
        painter.setPen(QPen(QColor(0x90, 0x90, 0xA8), 1));
        for (int line = 0; line < 3; ++line)
            painter.drawLine(QPointF(card.left() + 10, card.top() + 18 + line * 14),
                             QPointF(card.right() - 10, card.top() + 18 + line * 14));
    }
    return picture;
}

// Sets the text colour through the palette's WindowText role, because that role is the one a
// QLabel draws its text with. The families list gives a fallback when the first font is missing.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QColor &colour,
              bool bold)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
    font.setPixelSize(17);
    font.setBold(bold);
    l->setFont(font);
    return l;
}

// Replaces the helper's 17 px font with a 27 px bold serif, so the bold flag passed to label only
// matters until this point.
QLabel *makeTitleLabel(QWidget *parent, const char *name, const QString &text)
{
    QLabel *l = label(parent, name, text, Qt::yellow, true);
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(27);
    font.setBold(true);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("О программе"));
    // Only title and close buttons are requested, and the size is fixed, so the box cannot be
    // resized or minimised.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);

    backgroundImage = new QLabel(this);
    backgroundImage->setObjectName(QStringLiteral("backgroundImage"));
    backgroundImage->setPixmap(backgroundPicture());
    backgroundImage->setScaledContents(true);
    backgroundImage->setGeometry(0, 0, kWidth, kHeight);

    titleLabel = makeTitleLabel(this, "titleLabel", QString::fromUtf8(kv::app::kApplicationTitle));
    // The titles take the left 260 px and so stay clear of the cards, which start at x 270.
    titleLabel->setGeometry(0, 14, 260, 36);
    versionLabel = makeTitleLabel(this, "versionLabel", QStringLiteral("v1.3  2018 г."));
    versionLabel->setGeometry(0, 52, 260, 36);

    const QColor navy(0x00, 0x00, 0x80);
    // Captions are right-aligned in the strip 0–59; values start at x 62, leaving a 3 px gap after
    // the caption.
    const auto caption = [&](const char *name, const char *text, int y) {
        QLabel *l = label(this, name, QString::fromUtf8(text), Qt::black, false);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(0, y, 59, 24);
        return l;
    };
    const auto value = [&](const char *name, const char *text, int y, bool link) {
        QLabel *l = label(this, name, QString::fromUtf8(text), navy, true);
        if (link) {
            QFont font = l->font();
            font.setUnderline(true);
            l->setFont(font);
            // Mouse tracking makes the label receive MouseMove without a pressed button, which the
            // filter uses to show the hand.
            l->setMouseTracking(true);
            l->installEventFilter(this);
        }
        l->setGeometry(62, y, kWidth - 66, 24);
        // The font's letters may be wider than the design's: a value that
        // does not fit is drawn smaller rather than cut.
        QFont fitted = l->font();
        // Shrinks one pixel at a time but never below 10 px. For example, a value at 17 px that is
        // wider than the 349 px field (kWidth − 66) loses pixels until it fits or reaches 10 px;
        // at 10 px it may still be cut.
        while (fitted.pixelSize() > 10 &&
               QFontMetrics(fitted).horizontalAdvance(l->text()) > l->width()) {
            fitted.setPixelSize(fitted.pixelSize() - 1);
        }
        l->setFont(fitted);
        return l;
    };
    authorCaption = caption("authorCaption", "Автор:", 120);
    authorLabel = value("authorLabel", kv::app::kAuthorLine, 120, false);
    mailCaption = caption("mailCaption", "Mail:", 146);
    mailLabel = value("mailLabel", kv::app::kAuthorMail, 146, true);
    webCaption = caption("webCaption", "www:", 172);
    webLabel = value("webLabel", kv::app::kWebAddress, 172, true);

    // Moving from a link onto the background arrives here as a MouseMove or Enter event and takes
    // the hand back.
    backgroundImage->setMouseTracking(true);
    backgroundImage->installEventFilter(this);

    okButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    QFont font = okButton->font();
    font.setBold(true);
    font.setPixelSize(15);
    okButton->setFont(font);
    okButton->setDefault(true);
    // Places the OK button at (315,204), 12 px from the right edge and 10 px from the bottom;
    // setDefault above lets Enter press it.
    okButton->setGeometry(kWidth - 100, kHeight - 40, 88, 30);
    connect(okButton, &QPushButton::clicked, this, &AboutDialog::okClicked);
}

AboutDialog::~AboutDialog()
{
    restoreCursor();
}

void AboutDialog::okClicked()
{
    accept();
}

void AboutDialog::openMail()
{
    // The label shows the bare address, so the mailto scheme is put in front of it here.
    MessageService::openUrl(QUrl(QStringLiteral("mailto:") + mailLabel->text()));
}

void AboutDialog::openWeb()
{
    MessageService::openUrl(QUrl(webLabel->text()));
}

void AboutDialog::showLinkCursor()
{
    // Sets the hand only when no override cursor is active, so repeated MouseMove events do not
    // stack hands. m_handSet records that this box owns the override.
    if (QApplication::overrideCursor() == nullptr) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_handSet = true;
    }
}

void AboutDialog::restoreCursor()
{
    // The flag is cleared first, so a second call restores nothing and cannot remove an override
    // cursor set elsewhere.
    if (m_handSet) {
        m_handSet = false;
        QApplication::restoreOverrideCursor();
    }
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    const bool address = watched == mailLabel || watched == webLabel;
    // Only reacts to events; the return value is left to the base class.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched == mailLabel)
            openMail();
        else if (watched == webLabel)
            openWeb();
        break;
    case QEvent::MouseMove:
    case QEvent::Enter:
        if (address)
            showLinkCursor();
        else if (watched == backgroundImage)
            restoreCursor();
        break;
    case QEvent::Leave:
        if (address)
            restoreCursor();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::hideEvent(QHideEvent *event)
{
    // A hand left over an address must not outlive the box.
    restoreCursor();
    QDialog::hideEvent(event);
}

} // namespace kv::gui
