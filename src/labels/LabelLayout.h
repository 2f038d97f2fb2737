#pragma once
// What a label looks like: the template, the text fields laid over it (place, box, character height, font,
// white box, centring, fixed text), the 230 V sticker, the printed-label size and the section of the
// device-type file that holds its capture offsets. One profile per page of the label window, and one per
// station label page; the pages and the composing code only read these tables.

#include "common/WindowSeams.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <optional>

namespace vc {

struct LabelOffsets;

enum class LabelField {
    FamilyCaption,
    Type,
    ProductReference,
    SerialNumber,
    Power,
    SupplyVoltage,
    BmsBox,
    ArticleCode,
    ColourSticker,
    FirmwareVersion,
    SerialCaption, // the controller station's fixed "Serial Number"
    T1,
    T2,
    T3,
    T4,
    T5,
};

// The field a caller of the label window means on a page; T3 stands for the serial number on the special
// label. Empty when the page has no such field.
std::optional<LabelField> labelFieldOf(LabelWindowSeam::Page page, LabelWindowSeam::Field field);

namespace labelfont {
// Asked for by these names; the system's font matching gives the metric-compatible Liberation fonts where
// the originals are missing, so a text takes the same width.
inline constexpr char kNarrow[] = "Arial Narrow";
inline constexpr char kRegular[] = "Arial";
} // namespace labelfont

struct LabelFieldLayout
{
    LabelField field;
    QRect box;              // position from the template's top-left, and size
    int pixelHeight = 27;   // character height in pixels
    bool regularFont = false; // "Arial" instead of "Arial Narrow"
    bool bold = false;
    bool whiteBox = false;
    bool centred = false;
    QString text;           // the design text (fixed fields keep it)
};

struct LabelProfile
{
    QString caption;        // tab caption ("Duvan")
    QString offsetSection;  // Toestellen.ini section of the capture offsets
    QString templateFile;   // under "ProductieLabels" in the start folder; empty: built-in only
    QSize templateSize;     // of the built-in template
    QSize printedSize;      // of the printed-label bitmap
    QList<LabelFieldLayout> fields;
    std::optional<QRect> mainsSticker; // the 230 V sticker's box
    bool mainsStickerWhite = false;

    const LabelFieldLayout *entry(LabelField field) const;
};

// The label window's pages in their index order (LabelWindowSeam::Page).
const std::array<LabelProfile, LabelWindowSeam::kPageCount> &labelWindowProfiles();
const LabelProfile &labelProfile(LabelWindowSeam::Page page);

// The stations' label pages.
const LabelProfile &controllerStationLabelProfile();
const LabelProfile &boosterStationLabelProfile();

// The folder of the template pictures under the start folder, and the file whose presence decides whether
// any of the product templates is loaded.
inline constexpr char kTemplateFolder[] = "ProductieLabels";
inline constexpr char kTemplateGateFile[] = "PLDV.jpg";

// The rectangle of the rendered template (plus its surroundings) that becomes the label: A is added to the
// left edge, B to the top, C to the right and D to the bottom of the template's own rectangle. All zero copy
// the template exactly.
QRect captureRect(QSize templateSize, const LabelOffsets &offsets);

// The optional QR code of the serial number: section key "QR" = "x,y,size" (pixels from the template's
// top-left); anything else leaves it off.
std::optional<QRect> parseQrPlacement(const QString &value);

} // namespace vc
