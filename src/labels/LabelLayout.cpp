/*
 * Holds the label designs as tables and looks things up in them. Small helpers build a field entry
 * or return a changed copy of one, so a profile reads as a list of nested calls. Window and
 * station profiles are built once, on first use, and handed out by const reference. labelFieldOf
 * translates a caller's field and checks it against those same tables, while captureRect and
 * parseQrPlacement just compute rectangles from what they are given.
 */
#include "labels/LabelLayout.h"

#include "production/core/DeviceTypeFile.h"

#include <QStringList>

namespace vc {

namespace {

using F = LabelField;

// The plain entry the other helpers start from; h is the box height, height the character height.
// The values are positional: the four false stand for regularFont, bold, whiteBox and centred in
// the order of LabelFieldLayout, so reordering those members would still compile but change the
// labels.
LabelFieldLayout text(F field, int x, int y, int w, int h, int height, QString design = {})
{
    return {field, QRect(x, y, w, h), height, false, false, false, false, std::move(design)};
}

// Takes the entry by value and returns the changed copy, which is what lets the calls nest.
LabelFieldLayout whiteBox(LabelFieldLayout entry, bool centred)
{
    entry.whiteBox = true;
    entry.centred = centred;
    return entry;
}

LabelFieldLayout centred(LabelFieldLayout entry)
{
    entry.centred = true;
    return entry;
}

// The "BLACK" colour sticker of the DV, MI and NV labels.
LabelFieldLayout colourSticker()
{
    // Starts at x = 210, clear of the BMS box on the same height, which ends at 175 on the MI and
    // NV pages and at 173 on DV.
    LabelFieldLayout s = whiteBox(text(F::ColourSticker, 210, 410, 81, 30, 24, QStringLiteral("BLACK")), true);
    s.regularFont = true;
    s.bold = true;
    return s;
}

// MI and NV share their layout but for the caption.
QList<LabelFieldLayout> miratLike(const QString &caption)
{
    // The caption box runs to x = 224 here, so Type starts at 231 instead of about 152 as on the
    // Solen, Duvan and KVB pages.
    return {text(F::FamilyCaption, 5, 92, 220, 26, 27, caption),
            text(F::Type, 231, 92, 112, 26, 27),
            text(F::ProductReference, 153, 129, 192, 26, 27),
            text(F::SerialNumber, 152, 166, 197, 26, 21),
            text(F::Power, 150, 200, 197, 26, 27),
            whiteBox(text(F::BmsBox, 3, 407, 173, 30, 21, QStringLiteral("Not connected")), true),
            colourSticker()};
}

const QSize kWindowTemplate(352, 471);
// One pixel wider and two taller than the template, so the two sizes are not interchangeable.
const QSize kWindowPrinted(353, 473);

// The array index must equal the LabelWindowSeam::Page value, because labelProfile looks pages up
// by it; a new page needs its entry at the matching place.
std::array<LabelProfile, LabelWindowSeam::kPageCount> makeWindowProfiles()
{
    std::array<LabelProfile, LabelWindowSeam::kPageCount> p;
    // The white box of the BMS text lies inside the area of the 230 V sticker, which reaches down
    // to the template's bottom edge (313 + 158 = 471).
    p[0] = {QStringLiteral("Solen"), QStringLiteral("SO"), QStringLiteral("PLSO.jpg"), kWindowTemplate,
            kWindowPrinted,
            {text(F::FamilyCaption, 8, 93, 89, 26, 27, QStringLiteral("Solen")),
             text(F::Type, 152, 92, 125, 26, 27),
             text(F::ProductReference, 152, 129, 194, 27, 27),
             text(F::SerialNumber, 152, 166, 197, 26, 21),
             text(F::Power, 150, 200, 197, 26, 27),
             text(F::SupplyVoltage, 151, 237, 197, 26, 27),
             whiteBox(text(F::BmsBox, 4, 402, 169, 30, 21, QStringLiteral("Not connected")), true)},
            QRect(4, 313, 344, 158), true};
    p[1] = {QStringLiteral("Duvan"), QStringLiteral("DV"), QStringLiteral("PLDV.jpg"), kWindowTemplate,
            kWindowPrinted,
            {text(F::FamilyCaption, 5, 92, 142, 26, 27, QStringLiteral("Duvan")),
             text(F::Type, 153, 92, 125, 26, 27),
             text(F::ProductReference, 153, 129, 192, 26, 27),
             text(F::SerialNumber, 152, 166, 197, 26, 21),
             text(F::Power, 150, 200, 197, 26, 27),
             whiteBox(text(F::BmsBox, 4, 407, 170, 30, 21, QStringLiteral("Not connected")), true),
             colourSticker()},
            std::nullopt, false};
    p[2] = {QStringLiteral("Mirat"), QStringLiteral("MI"), QStringLiteral("PLMI.jpg"), kWindowTemplate,
            kWindowPrinted, miratLike(QStringLiteral("Mirat Canal")), std::nullopt, false};
    p[3] = {QStringLiteral("Nirvel Duvan"), QStringLiteral("NV"), QStringLiteral("PLNV.jpg"), kWindowTemplate,
            kWindowPrinted, miratLike(QStringLiteral("Nirvel Duvan ")), std::nullopt, false};
    // The only window page with an ArticleCode entry, so labelFieldOf finds that field here alone.
    p[4] = {QStringLiteral("Pelmo"), QStringLiteral("PE"), QStringLiteral("PLPE.jpg"), kWindowTemplate,
            kWindowPrinted,
            {centred(text(F::FamilyCaption, 7, 102, 341, 67, 53, QStringLiteral("Pelmo"))),
             text(F::ProductReference, 153, 175, 195, 27, 27),
             text(F::SerialNumber, 152, 212, 198, 27, 21),
             text(F::Power, 152, 247, 198, 27, 27),
             whiteBox(text(F::SupplyVoltage, 152, 283, 196, 27, 27, QStringLiteral("240Vac")), false),
             text(F::ArticleCode, 20, 373, 275, 35, 27)},
            std::nullopt, false};
    // This page has only the T fields, so callers asking for Type or Power get nothing; the serial
    // number is reached through T3.
    p[5] = {QStringLiteral("Osnel"), QStringLiteral("OSNEL"), QString(), kWindowTemplate, kWindowPrinted,
            {centred(text(F::T1, 7, 112, 341, 57, 32)),
             text(F::T2, 153, 175, 195, 27, 24),
             text(F::T3, 152, 212, 198, 30, 21),
             text(F::T4, 152, 247, 198, 27, 27),
             whiteBox(text(F::T5, 152, 283, 196, 27, 27), false)},
            std::nullopt, false};
    p[6] = {QStringLiteral("KVB"), QStringLiteral("KVB"), QString(), kWindowTemplate, kWindowPrinted,
            {text(F::FamilyCaption, 8, 93, 89, 26, 27, QStringLiteral("KVB")),
             text(F::Type, 152, 92, 125, 26, 27),
             text(F::ProductReference, 152, 129, 194, 27, 27),
             text(F::SerialNumber, 152, 166, 197, 26, 21),
             text(F::Power, 154, 200, 197, 26, 27),
             text(F::SupplyVoltage, 151, 237, 197, 26, 27)},
            QRect(2, 314, 344, 157), false};
    return p;
}

} // namespace

// Returns the first match, or null when the label lacks the field, so callers must test it. The
// pointer leads into this profile's own list and is valid only while that list lives unchanged.
const LabelFieldLayout *LabelProfile::entry(LabelField field) const
{
    for (const LabelFieldLayout &s : fields)
        if (s.field == field)
            return &s;
    return nullptr;
}

std::optional<LabelField> labelFieldOf(LabelWindowSeam::Page page, LabelWindowSeam::Field field)
{
    using S = LabelWindowSeam::Field;
    // The starting value keeps f defined should a field value match no case.
    LabelField f = F::FamilyCaption;
    switch (field) {
    case S::FamilyCaption: f = F::FamilyCaption; break;
    case S::Type: f = F::Type; break;
    case S::ProductReference: f = F::ProductReference; break;
    case S::SerialNumber: f = page == LabelWindowSeam::Page::Osnel ? F::T3 : F::SerialNumber; break;
    case S::Power: f = F::Power; break;
    case S::SupplyVoltage: f = F::SupplyVoltage; break;
    case S::BmsBox: f = F::BmsBox; break;
    case S::ArticleCode: f = F::ArticleCode; break;
    }
    // Asking the table itself keeps the answer in step with the layout: SupplyVoltage on the Mirat
    // page gives nothing, because miratLike has no such entry.
    if (!labelProfile(page).entry(f))
        return std::nullopt;
    return f;
}

const std::array<LabelProfile, LabelWindowSeam::kPageCount> &labelWindowProfiles()
{
    // A function-local static is built on the first call, even with several threads calling, and
    // lives until the program ends, so references to it may be kept.
    static const auto profiles = makeWindowProfiles();
    return profiles;
}

const LabelProfile &labelProfile(LabelWindowSeam::Page page)
{
    // The index is not checked; page must be a real page value.
    return labelWindowProfiles()[std::size_t(page)];
}

const LabelProfile &controllerStationLabelProfile()
{
    static const LabelProfile profile{QStringLiteral("OMXC002"),
                                      DeviceTypeFile::stationLabelSection(Station::Controller),
                                      QStringLiteral("PLOMXC002.jpg"),
                                      QSize(352, 97),
                                      QSize(352, 97),
                                      {text(F::SerialNumber, 96, 49, 212, 37, 29),
                                       text(F::SerialCaption, 136, 8, 143, 35, 27, QStringLiteral("Serial Number"))},
                                      std::nullopt,
                                      false};
    return profile;
}

const LabelProfile &boosterStationLabelProfile()
{
    // The printed bitmap is 4 pixels lower than the template (196 against 200).
    static const LabelProfile profile{QStringLiteral("KVB"),
                                      DeviceTypeFile::stationLabelSection(Station::Booster),
                                      QStringLiteral("PLKV2.jpg"),
                                      QSize(608, 200),
                                      QSize(608, 196),
                                      {text(F::ProductReference, 243, 54, 121, 27, 27),
                                       text(F::SerialNumber, 217, 87, 197, 26, 27),
                                       text(F::FirmwareVersion, 427, 87, 58, 26, 27),
                                       text(F::Power, 238, 122, 69, 26, 27),
                                       text(F::SupplyVoltage, 423, 123, 62, 26, 27)},
                                      std::nullopt,
                                      false};
    return profile;
}

// The width takes in both side offsets and the height both vertical ones. For a 352 x 471
// template, C = 1 and D = 2 with A and B zero give 353 x 473, the window pages' printed size; A =
// -2 as well starts at x = -2 with width 355. Nothing is clamped, so the result may reach outside
// the template or, with extreme offsets, be empty.
QRect captureRect(QSize templateSize, const LabelOffsets &o)
{
    // Edges as the offsets move them: right = width + C and bottom = height + D are exclusive.
    return QRect(o.a, o.b, templateSize.width() + o.c - o.a, templateSize.height() + o.d - o.b);
}

std::optional<QRect> parseQrPlacement(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    // Exactly three parts are needed, so a trailing comma, which adds an empty fourth, turns the
    // code off.
    if (parts.size() != 3)
        return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Spaces around a number are allowed: "10, 20, 60" gives a 60 x 60 square at (10, 20).
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Zero is a valid position but not a valid size.
    if (v[0] < 0 || v[1] < 0 || v[2] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[2]);
}

} // namespace vc
