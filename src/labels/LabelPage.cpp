/*
 * Builds the widgets of a label page and turns them into the bitmap that gets printed. The profile
 * supplies the boxes, fonts and default texts, and the canvas lays them as child widgets over a
 * template picture. Field texts and the QR code change those children, but the bitmap follows only
 * when compose() runs, either through the page's owner or after an offset edit. Offsets live both
 * in the spin boxes and in m_offsets, and compose() reads the latter. Canvas and page keep a
 * reference to the profile, so it must outlive them.
 */
#include "labels/LabelPage.h"

#include "common/IniFile.h"
#include "labels/LabelArtwork.h"
#include "labels/QrCode.h"

#include <QGridLayout>
#include <QImageReader>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vc {

namespace {

// Room around the template inside the rendered area, so offsets that reach past the template copy the
// area's background as the screen would show the page around it.
constexpr int kAreaMargin = 48;

// The size is set in pixels, not points, so a text takes the same number of label pixels whatever
// the screen's resolution is.
QFont fieldFont(const LabelFieldLayout &entry)
{
    QFont f(QString::fromLatin1(entry.regularFont ? labelfont::kRegular : labelfont::kNarrow));
    f.setPixelSize(entry.pixelHeight);
    f.setBold(entry.bold);
    // Label printers print dots: no grey edges that a printer would dither or drop.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// A child widget normally lets its parent show through. With its own filled background it hides
// the part of the template under it, so both the palette colour and the auto-fill flag are needed.
void paintWhite(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

// Creation order sets the stacking: fields lie in profile order, later ones over earlier ones.
// Each field is expected once in the profile, because a second entry with the same field would
// take its place in m_fields and leave the first label on show with no way to change its text.
LabelCanvas::LabelCanvas(const LabelProfile &profile, QWidget *parent) : QWidget(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("LabelCanvas"));
    if (profile.mainsSticker) {
        m_sticker = new QLabel(this);
        m_sticker->setObjectName(QStringLiteral("MainsSticker"));
        m_sticker->setGeometry(*profile.mainsSticker);
        m_sticker->setAlignment(Qt::AlignCenter);
        m_sticker->setPixmap(QPixmap::fromImage(mainsStickerPicture(profile.mainsSticker->size())));
        if (profile.mainsStickerWhite)
            paintWhite(m_sticker);
        // Hidden explicitly, so showing the canvas later does not bring the sticker up with it;
        // setMainsStickerVisible() does that.
        m_sticker->hide();
    }
    for (const LabelFieldLayout &entry : profile.fields) {
        auto *l = new QLabel(entry.text, this);
        l->setGeometry(entry.box);
        l->setFont(fieldFont(entry));
        l->setAlignment((entry.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        // Plain text keeps a field content with angle brackets from being read as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(false);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        if (entry.whiteBox)
            paintWhite(l);
        m_fields.insert(int(entry.field), l);
    }
    // The sticker is stuck over whatever the label has in its place.
    if (m_sticker)
        m_sticker->raise();
    setTemplate(builtInTemplate(profile));
}

// The canvas always has the template's size, one widget pixel per picture pixel, because compose()
// measures the capture against it. The area around the canvas is not resized here;
// loadTemplateFile() and compose() see to that.
void LabelCanvas::setTemplate(const QImage &picture)
{
    m_template = picture.convertToFormat(QImage::Format_RGB32);
    setFixedSize(m_template.size());
    update();
}

// A field the profile lacks is ignored. The QR code is derived from SerialNumber or T3, so a
// change of either redraws it at once and the code cannot lag behind the text beside it.
void LabelCanvas::setFieldText(LabelField field, const QString &text)
{
    if (QLabel *l = m_fields.value(int(field))) {
        l->setText(text);
        if (field == LabelField::SerialNumber || field == LabelField::T3)
            refreshQr();
    }
}

QString LabelCanvas::fieldText(LabelField field) const
{
    const QLabel *l = m_fields.value(int(field));
    return l ? l->text() : QString();
}

void LabelCanvas::setMainsStickerVisible(bool visible)
{
    if (m_sticker)
        m_sticker->setVisible(visible);
}

// Asks for the sticker's own hidden flag, not isVisible(), which would be false whenever the
// window itself is not on the screen.
bool LabelCanvas::mainsStickerVisible() const
{
    return m_sticker && !m_sticker->isHidden();
}

void LabelCanvas::setQrPlacement(std::optional<QRect> box)
{
    m_qrBox = box;
    refreshQr();
}

// Encodes the SerialNumber field, or T3 on a profile without one. Only the box's width sets the
// side of the square picture. With no placement, no such field or a text that gives no code, an
// earlier code is hidden, so the label does not keep the code of a former serial number.
void LabelCanvas::refreshQr()
{
    const QLabel *serial = m_fields.value(int(LabelField::SerialNumber));
    if (!serial)
        serial = m_fields.value(int(LabelField::T3));
    const QImage code = m_qrBox && serial ? qrCodeImage(serial->text(), m_qrBox->width()) : QImage();
    if (code.isNull()) {
        if (m_qr)
            m_qr->hide();
        return;
    }
    if (!m_qr) {
        m_qr = new QLabel(this);
        m_qr->setObjectName(QStringLiteral("SerialQrCode"));
    }
    m_qr->setGeometry(*m_qrBox);
    m_qr->setPixmap(QPixmap::fromImage(code));
    // A child made after its parent was shown stays hidden until told otherwise, and a code hidden
    // earlier has to come back. Raising it puts it above the fields and the sticker.
    m_qr->show();
    m_qr->raise();
}

// Qt paints the children after their parent, so the fields land on top of the template. Rendering
// in compose() comes through here too.
void LabelCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_template);
}

// Used both for the area's background and for the fill in compose(), so that a capture reaching
// past the area shows no seam.
QColor LabelPage::areaColour()
{
    return QColor(0xf0, 0xf0, 0xf0);
}

// Both kinds share the canvas, the printed view and the offsets; kind changes the captions and the
// third button. The buttons' clicks only go out as signals: making, printing and saving are up to
// the page's owner. The button that the other kind has stays nullptr.
LabelPage::LabelPage(const LabelProfile &profile, Kind kind, QWidget *parent) : QWidget(parent), m_profile(profile)
{
    const bool station = kind == Kind::Station;
    auto *outer = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(station ? QStringLiteral("Source Label  : ") : QStringLiteral("Original Label")));
    m_area = new QWidget;
    m_area->setObjectName(QStringLiteral("LabelArea"));
    QPalette pal = m_area->palette();
    pal.setColor(QPalette::Window, areaColour());
    m_area->setPalette(pal);
    m_area->setAutoFillBackground(true);
    // The canvas sits one margin in from the area's corner. compose() reads this position back to
    // turn template coordinates into area coordinates.
    m_canvas = new LabelCanvas(profile, m_area);
    m_canvas->move(kAreaMargin, kAreaMargin);
    m_area->setFixedSize(m_canvas->size() + QSize(2 * kAreaMargin, 2 * kAreaMargin));
    left->addWidget(m_area);
    left->addStretch(1);
    outer->addLayout(left);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(station ? QStringLiteral("Printing Label : ") : QStringLiteral("Printed Label")));
    m_printedView = new QLabel;
    m_printedView->setObjectName(QStringLiteral("PrintedLabel"));
    m_printedView->setFixedSize(profile.printedSize);
    m_printedView->setFrameShape(QFrame::Box);
    m_printedView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    right->addWidget(m_printedView);

    auto *buttons = new QGridLayout;
    m_make = new QPushButton(QStringLiteral("Make Label"));
    m_make->setObjectName(QStringLiteral("MakeLabel"));
    m_print = new QPushButton(station ? QStringLiteral("Print Label") : QStringLiteral("Reprint"));
    m_print->setObjectName(QStringLiteral("PrintLabel"));
    buttons->addWidget(m_make, 0, 0);
    buttons->addWidget(m_print, 0, 1);
    if (station) {
        m_printerSettings = new QPushButton(QStringLiteral("PRINTER Settings"));
        m_printerSettings->setObjectName(QStringLiteral("PrinterSettings"));
        buttons->addWidget(m_printerSettings, 0, 2);
        connect(m_printerSettings, &QPushButton::clicked, this, &LabelPage::printerSettingsClicked);
    } else {
        m_ok = new QPushButton(QStringLiteral("Printing OK"));
        m_ok->setObjectName(QStringLiteral("PrintingOK"));
        buttons->addWidget(m_ok, 0, 2);
        connect(m_ok, &QPushButton::clicked, this, &LabelPage::printingOkClicked);
    }
    right->addLayout(buttons);

    auto *offsets = new QHBoxLayout;
    if (station)
        offsets->addWidget(new QLabel(QStringLiteral("Adjustment : ")));
    static const char *const names[4] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        m_spins[i] = new QSpinBox;
        m_spins[i]->setObjectName(QStringLiteral("Offset%1").arg(QLatin1String(names[i])));
        // The range is set before the signal is connected, and negative values are allowed because
        // an edge can move either way.
        m_spins[i]->setRange(-9999, 9999);
        offsets->addWidget(new QLabel(QString::fromLatin1(names[i])));
        offsets->addWidget(m_spins[i]);
        connect(m_spins[i], &QSpinBox::valueChanged, this, [this] { takeOverSpins(); });
    }
    m_save = new QPushButton(QStringLiteral("SAVE"));
    m_save->setObjectName(QStringLiteral("SaveOffsets"));
    offsets->addWidget(m_save);
    right->addLayout(offsets);

    m_extras = new QVBoxLayout;
    right->addLayout(m_extras);
    right->addStretch(1);
    outer->addLayout(right);

    connect(m_make, &QPushButton::clicked, this, &LabelPage::makeLabelClicked);
    connect(m_print, &QPushButton::clicked, this, &LabelPage::printClicked);
    connect(m_save, &QPushButton::clicked, this, &LabelPage::saveClicked);
    // The operator adjusts the offsets against the label they make: it follows every edit.
    connect(this, &LabelPage::offsetsEdited, this, [this] { compose(); });

    // Until the first compose() the printed label is a white image of the right size, not a null
    // one, which printLabelBitmap() would refuse.
    m_printed = QImage(profile.printedSize, QImage::Format_RGB32);
    m_printed.fill(Qt::white);
}

// While m_loading is set, takeOverSpins() ignores the boxes; otherwise the first setValue() would
// mix one new offset with three old ones and announce it as an edit. m_offsets takes the values as
// given, so an offset of 12000 stays 12000 there while its box shows 9999, until the next edit
// reads the boxes. The printed label is not composed again.
void LabelPage::setOffsets(const LabelOffsets &offsets)
{
    m_loading = true;
    m_spins[0]->setValue(offsets.a);
    m_spins[1]->setValue(offsets.b);
    m_spins[2]->setValue(offsets.c);
    m_spins[3]->setValue(offsets.d);
    m_loading = false;
    m_offsets = offsets;
}

QString screenOffsetsNotice(const QStringList &pages)
{
    if (pages.isEmpty())
        return {};
    // Both texts go into one arg() call, which replaces the markers in a single pass, so a percent
    // sign in a caption is not taken for a marker.
    return QStringLiteral("The label offsets of %1 were saved when a label was a copy of the screen; they now count "
                          "from the label's own edges, so %2 print shifted. To calibrate: set A, B, C and D to 0, "
                          "make and print a label, and measure how far the print lies from its place on the "
                          "sticker. Change A and B by that many dots (at 300 dpi about 12 per millimetre; positive "
                          "moves the print left or up) and C and D by the same, print again to check, then SAVE. "
                          "This notice goes once each page named here has been saved.")
        .arg(pages.join(QStringLiteral(", ")),
             pages.size() == 1 ? QStringLiteral("its labels") : QStringLiteral("their labels"));
}

// Offsets, their origin flag and the QR placement come from the same section of the file. The
// printed bitmap stays as it is until the next compose().
void LabelPage::readSettings(const DeviceTypeFile &file)
{
    setOffsets(file.labelOffsets(m_profile.offsetSection));
    m_offsetsFromScreen = file.labelOffsetsFromScreen(m_profile.offsetSection);
    m_canvas->setQrPlacement(parseQrPlacement(file.ini().readString(m_profile.offsetSection, QStringLiteral("QR"))));
}

// Writes the offsets in force, not the contents of the boxes. The from-screen flag is cleared only
// after a successful write, so a failed SAVE leaves the calibration notice standing. error may be
// null.
bool LabelPage::saveOffsets(const QString &deviceTypeFile, QString *error)
{
    DeviceTypeFile file(deviceTypeFile);
    if (file.writeLabelOffsets(m_profile.offsetSection, m_offsets)) {
        m_offsetsFromScreen = false;
        return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

// The picture is read completely before anything changes, so a failure leaves both canvas and area
// untouched. The area then follows the new template size, keeping the margin on all four sides.
bool LabelPage::loadTemplateFile(const QString &path, QString *error)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    m_canvas->setTemplate(picture);
    m_area->setFixedSize(m_canvas->size() + QSize(2 * kAreaMargin, 2 * kAreaMargin));
    return true;
}

// Stores all four values before the signal goes out, because compose() and other receivers read
// m_offsets. Any setValue() outside setOffsets() counts as an operator's edit.
void LabelPage::takeOverSpins()
{
    if (m_loading)
        return;
    m_offsets = {m_spins[0]->value(), m_spins[1]->value(), m_spins[2]->value(), m_spins[3]->value()};
    Q_EMIT offsetsEdited();
}

// Copies the rectangle chosen by the offsets out of the area, then fits it into the template's
// size at the label's top-left. The returned reference is to m_printed, which the next call
// replaces.
const QImage &LabelPage::compose()
{
    // The template may have been replaced by a picture of another size.
    if (m_area->size() != m_canvas->size() + QSize(2 * kAreaMargin, 2 * kAreaMargin))
        m_area->setFixedSize(m_canvas->size() + QSize(2 * kAreaMargin, 2 * kAreaMargin));
    const QSize templateSize = m_canvas->templateSize();
    // captureRect() works from the template's size alone; adding the canvas position moves the
    // result into the area's coordinates, which render() needs.
    const QRect source = captureRect(templateSize, m_offsets).translated(m_canvas->pos());

    QImage label(m_profile.printedSize, QImage::Format_RGB32);
    label.fill(Qt::white);
    // Offsets that push the edges together or past each other leave no rectangle to copy, and the
    // label stays white.
    if (source.width() > 0 && source.height() > 0) {
        QImage copied(source.size(), QImage::Format_RGB32);
        // A source starting at x = -10 gives an inside rectangle starting at 0 and a target offset
        // of 10: the ten columns on the left keep the fill colour and the rest lands in its right
        // place.
        copied.fill(areaColour());
        // render() clips the region to the area and draws its remaining top-left at the target offset.
        const QRect inside = source & m_area->rect();
        if (!inside.isEmpty())
            m_area->render(&copied, inside.topLeft() - source.topLeft(), QRegion(inside),
                           QWidget::DrawWindowBackground | QWidget::DrawChildren);
        QPainter p(&label);
        // The copy is scaled to the template's size, not just placed. A 630-pixel-wide source over
        // a 600-pixel-wide template is squeezed to 600, so moving one edge changes the scale as
        // well as the position. Whatever exceeds the printed size is cut off, and a smaller
        // template leaves white to the right and below.
        p.drawImage(QRect(QPoint(0, 0), templateSize), copied);
    }
    m_printed = label;
    m_printedView->setPixmap(QPixmap::fromImage(m_printed));
    return m_printed;
}

} // namespace vc
