/*
 * Holds the parameter table of the booster page and the conversions between an EEPROM image and
 * the texts, check states and marker positions kept in a KvbPageState. One static table drives
 * both directions, so a parameter's index, kind and default text are stated once. Values read from
 * a unit go from image to fields; edits return through kvbFieldsToImage, which stores either all
 * fields or none. The fan functions at the end work from fixed indices instead of the table and go
 * from image to display only.
 */
#include "eeprom/KvbPage.h"

#include "common/NumberFormat.h"

#include <cmath>

namespace vc {

namespace {

using K = KvbFieldKind;

// The order matters: KvbSettingsPage takes the setpoint fields from positions 4 to 10 and the hot
// water fields from positions 11 to 18. An entry inserted before or among them would shift those
// rows, so new ones belong after the two loops.
std::vector<KvbField> buildFields()
{
    std::vector<KvbField> f = {
        {"eepDeadBandTR", 84, K::OneDecimal, 101, "1.0", "Deadband TR", "ºC"},
        {"eepTModTSETTR", 99, K::OneDecimal, 102, "3.0", "Modulation delta TSet TR", "ºC"},
        {"eepTDeadBandWater", 78, K::OneDecimal, 101, "1.0", "Deadband water", "ºC"},
        {"eepMinFanspeedKVBFan", 100, K::WholeNumber, 105, "80", "Min fanspeed (%)", "%"},
    };
    static const char *const spt[] = {"eepSPT1", "eepSPT2", "eepSPT3", "eepSPT4", "eepSPT5", "eepSPT6", "eepSPT7"};
    static const char *const sptText[] = {"16", "18", "20", "21", "22", "23", "25"};
    static const char *const sptCaption[] = {"Setpoint temperature 1", "Setpoint temperature 2",
                                             "Setpoint temperature 3", "Setpoint temperature 4",
                                             "Setpoint temperature 5", "Setpoint temperature 6",
                                             "Setpoint temperature 7"};
    // Covers parameters 132 to 138. The names must stay eepSPT plus 1 to 7, because the setpoint
    // marker finds its field by prefix and number.
    for (int n = 0; n < 7; ++n)
        f.push_back({spt[n], 132 + n, K::WholeNumber, 101, sptText[n], sptCaption[n], "ºC"});
    static const char *const hot[] = {"eepHotWaterT1", "eepHotWaterT2", "eepHotWaterT3", "eepHotWaterT4",
                                      "eepHotWaterT5", "eepHotWaterT6", "eepHotWaterT7", "eepHotWaterT8"};
    static const char *const hotText[] = {"24", "26", "28", "30", "32", "34", "36", "38"};
    static const char *const hotCaption[] = {"Min watertemp. hot water 1", "Min watertemp. hot water 2",
                                             "Min watertemp. hot water 3", "Min watertemp. hot water 4",
                                             "Min watertemp. hot water 5", "Min watertemp. hot water 6",
                                             "Min watertemp. hot water 7", "Min watertemp. hot water 8"};
    for (int n = 0; n < 8; ++n)
        f.push_back({hot[n], 8 + n, K::WholeNumber, 102, hotText[n], hotCaption[n], "ºC"});
    f.push_back({"eepT0610BoostSpeed", 103, K::WholeNumber, 103, "92", "T06/10/11 Boost speed (%)", "%"});
    f.push_back({"eepT0610ComfortSpeed", 101, K::WholeNumber, 103, "70", "T06/10/11 Comfort speed (%)", "%"});
    f.push_back({"eepT1520BoostSpeed", 104, K::WholeNumber, 103, "100", "T15/20/21 Boost speed (%)", "%"});
    f.push_back({"eepT1520ComfortSpeed", 102, K::WholeNumber, 103, "80", "T15/20/21 Comfort speed (%)", "%"});
    f.push_back({"eepBoostTime", 74, K::WholeNumber, 104, "15", "Boost Time (min)", "min"});
    // A check box uses its parameter index as tag; 139 and 140 do not collide with the edit
    // classes 101 to 105.
    f.push_back({"eepHeatPumpModeActivated", 139, K::CheckBox, 139, "", "Heatpumpmode activated", ""});
    f.push_back({"eepBlowResidualHeat", 140, K::CheckBox, 140, "", "Blow residual heat", ""});
    return f;
}

// True when v is exactly the whole number n.
bool holdsExactly(float v, int n)
{
    return v == float(n);
}

} // namespace

const std::vector<KvbField> &kvbFields()
{
    // Built on the first call and not changed afterwards, so references to the table and pointers
    // from findKvbField stay valid.
    static const std::vector<KvbField> fields = buildFields();
    return fields;
}

const KvbField *findKvbField(const QString &name)
{
    for (const KvbField &f : kvbFields())
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

const std::array<KvbMarker, 2> &kvbMarkers()
{
    // slotCount has to match the number of fields built with the same prefix: 8 for eepHotWaterT,
    // 7 for eepSPT.
    static const std::array<KvbMarker, 2> markers = {{
        {"eepKVBMinWaterTemperature", 6, 8, "eepHotWaterT", "BitBtn6", "BitBtn11"},
        {"eepKVBSetpointTemperature", 98, 7, "eepSPT", "BitBtn9", "BitBtn10"},
    }};
    return markers;
}

KvbPageState KvbPageState::initial()
{
    KvbPageState page;
    for (const KvbField &f : kvbFields()) {
        const QString name = QLatin1String(f.name);
        if (f.kind == KvbFieldKind::CheckBox) {
            page.checked.insert(name, false);
            page.checkColours.insert(name, FieldColour::White);
        } else {
            EditState e;
            e.text = QLatin1String(f.designText);
            page.edits.insert(name, e);
        }
    }
    for (const KvbMarker &m : kvbMarkers())
        page.markers.insert(QLatin1String(m.name), MarkerState{});
    return page;
}

// Changes texts, check states and slots only; colours, hints and length limits stay as they were.
void kvbImageToFields(EepromView image, KvbPageState &page)
{
    for (const KvbField &f : kvbFields()) {
        const QString name = QLatin1String(f.name);
        const double v = image[f.index];
        switch (f.kind) {
        case KvbFieldKind::WholeNumber: page.edits[name].text = fmt::formatFloat(QStringLiteral("0."), v); break;
        // Tenths become units: an image value of 25 is formatted as 2.5.
        case KvbFieldKind::OneDecimal:
            page.edits[name].text = fmt::formatFloat(QStringLiteral("0.0"), v * 0.1);
            break;
        case KvbFieldKind::CheckBox: page.checked[name] = v != 0.0; break;
        }
    }
    for (const KvbMarker &m : kvbMarkers()) {
        // A selector of 3 matches n = 3 and moves the marker to slot 3; values such as 0, 2.5 or 9
        // match nothing, so the old slot stays.
        for (int n = 1; n <= m.slotCount; ++n)
            if (holdsExactly(image[m.index], n))
                page.markers[QLatin1String(m.name)].slot = n;
    }
}

QString FieldError::message() const
{
    const KvbField *f = findKvbField(field);
    // A name that is not in the table stands in for its own caption.
    const QString caption = f ? QLatin1String(f->caption) : field;
    // The three-argument arg() fills all places in one pass, so a typed text that contains %2 is
    // shown as typed and is not replaced by the caption.
    return QStringLiteral("\"%1\" is not a valid number.\r\nField: %2 (%3)\r\nNothing was saved or sent.")
        .arg(text, caption, field);
}

std::optional<FieldError> kvbFieldsToImage(const KvbPageState &page, EepromSpan image)
{
    // Values are staged here because the early return below must come before the first store into
    // the image.
    std::vector<std::pair<int, float>> values;
    for (const KvbField &f : kvbFields()) {
        const QString name = QLatin1String(f.name);
        if (f.kind == KvbFieldKind::CheckBox) {
            values.emplace_back(f.index, page.checked.value(name) ? 1.0f : 0.0f);
            continue;
        }
        const QString text = page.edits.value(name).text;
        const std::optional<double> v = fmt::toDouble(text);
        if (!v)
            return FieldError{name, text};
        // Reverses the display scaling: the text 2.5 is stored as 25.
        values.emplace_back(f.index, float(f.kind == KvbFieldKind::OneDecimal ? *v * 10.0 : *v));
    }
    for (const auto &[index, value] : values)
        image[index] = value;
    return std::nullopt;
}

void setKvbFieldsToColor(KvbPageState &page, FieldColour colour)
{
    for (EditState &e : page.edits)
        e.colour = colour;
    for (FieldColour &c : page.checkColours)
        c = FieldColour::White;
    for (MarkerState &m : page.markers)
        m.colour = colour;
}

QStringList kvbControlsWithTag(int tag)
{
    QStringList names;
    // Tag 101, for example, gives both deadband fields and the seven setpoints; a tag that no
    // field has gives an empty list.
    for (const KvbField &f : kvbFields())
        if (f.tag == tag)
            names << QLatin1String(f.name);
    return names;
}

const std::array<const char *, 5> &fanLabelNames()
{
    static const std::array<const char *, 5> names = {"KVBFSPH1", "KVBFSPC1", "KVBFSPH11", "KVBFSPH12",
                                                      "KVBFSPH13"};
    return names;
}

void fanImageToFields(EepromView image, FanPageState &page)
{
    for (int n = 0; n < kFanFieldCount; ++n)
        page.fsp[n] = fmt::formatFloat(QStringLiteral("0."), image[16 + n]);
    for (int l = 0; l < 5; ++l) {
        const double selector = image[34 + l];
        FanLabelState &label = page.labels[l];
        label.selector = selector;
        // The selector comes from the unit; one that points outside the image shows nothing rather than
        // reading past it.
        const double shown = 16.0 + std::trunc(selector);
        // A NaN selector fails both comparisons and so gives an empty text as well.
        label.text = (shown >= 0.0 && shown < kEepromSize) ? fmt::formatFloat(QStringLiteral("0."), image[int(shown)])
                                                           : QString();
    }
}

int fanLabelLeft(int fsp1Left, double selector)
{
    // With FSP1 at 120, selector 3 gives 120 + 2 * 55 = 230. The result stays a double until it is
    // range checked, because converting an out-of-range value to int is undefined.
    const double left = std::trunc(fsp1Left + (selector - 1.0) * 55.0);
    // Keep absurd selectors on a representable (if invisible) position.
    if (!(left > -1e6))
        return -1000000;
    // NaN does not get this far: the negated test above is true for it and returns the lower
    // limit.
    if (left > 1e6)
        return 1000000;
    return int(left);
}

} // namespace vc
