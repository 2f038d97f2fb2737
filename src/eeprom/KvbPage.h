#pragma once
// The booster (KVB) settings page as plain data: which parameter each field shows, how it is scaled and
// formatted, and the state of every field (text, colour, hint, length limit, check, marker position).
// The page widget only renders a KvbPageState and reports edits back; everything that decides lives here,
// so tests can drive the mappings between the EEPROM image and the fields without any window.

#include "common/FieldColour.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace vc {

constexpr int kEepromSize = 1000;
using EepromView = std::span<const float, kEepromSize>;
using EepromSpan = std::span<float, kEepromSize>;

enum class KvbFieldKind {
    WholeNumber, // shown "0.", image value as is
    OneDecimal,  // shown "0.0", image holds tenths
    CheckBox,    // checked when the image value is not 0
};

struct KvbField
{
    const char *name;       // objectName of the control
    int index;              // EEPROM parameter index
    KvbFieldKind kind;
    int tag;                // validation class of an edit field; the parameter index for a check box
    const char *designText; // text before any data arrived
    const char *caption;    // row caption, for messages
    const char *measure;    // the unit box beside the field ("ºC", "%", "min"); empty for a check box
};

// Every data field of the page, edit fields in the order of the page check, then the two check boxes.
const std::vector<KvbField> &kvbFields();
const KvbField *findKvbField(const QString &name);

// The two "Selected" markers: they sit beside one field of a row and are moved only by the +/- buttons.
struct KvbMarker
{
    const char *name;       // the marker label
    int index;              // the selector parameter
    int slotCount;              // positions 1..slots
    const char *slotPrefix; // the field the marker sits beside: prefix + position
    const char *plusButton;
    const char *minusButton;
};
const std::array<KvbMarker, 2> &kvbMarkers();

struct EditState
{
    QString text;
    FieldColour colour = FieldColour::White;
    int maxLength = 32767; // a line edit's own limit until the first check sets the class limit
    QString hint;          // empty until the first check
};

struct MarkerState
{
    int slot = 1;
    FieldColour colour = FieldColour::White;
};

struct KvbPageState
{
    QHash<QString, EditState> edits;
    QHash<QString, bool> checked;
    QHash<QString, FieldColour> checkColours;
    QHash<QString, MarkerState> markers;

    // The page as designed: design-time texts, white fields, markers at the first position.
    static KvbPageState initial();
};

// Image to fields: texts, check boxes and marker positions. A marker moves only when its selector holds
// exactly one of its positions; any other value leaves it where it was.
void kvbImageToFields(EepromView image, KvbPageState &page);

struct FieldError
{
    QString field; // objectName
    QString text;  // the offending text
    QString message() const;
};

// Fields to image. Every field is converted before anything is stored, so a field that is not a number
// leaves the image exactly as it was and names the field. The markers and check-box-less indices are not
// touched.
std::optional<FieldError> kvbFieldsToImage(const KvbPageState &page, EepromSpan image);

// Edit fields get the colour, check boxes white, both markers the colour.
void setKvbFieldsToColor(KvbPageState &page, FieldColour colour);

// Names of the controls whose Tag equals tag (edit fields by validation class, check boxes by index).
// A write of parameter tag paints these lime.
QStringList kvbControlsWithTag(int tag);

// ---- The controller's "Fan Settings" page: read-only view of indices 16..38 ----

constexpr int kFanFieldCount = 18; // FSP1..FSP18 show indices 16..33
struct FanLabelState
{
    QString text;
    double selector = 1.0; // the selector value the label was placed for
};
struct FanPageState
{
    std::array<QString, kFanFieldCount> fsp;
    std::array<FanLabelState, 5> labels;
};
// KVBFSPH1, KVBFSPC1, KVBFSPH11, KVBFSPH12, KVBFSPH13: selectors at indices 34..38.
const std::array<const char *, 5> &fanLabelNames();
void fanImageToFields(EepromView image, FanPageState &page);
// Left edge of a selected-fan-speed label: FSP1's left plus 55 pixels per step above 1, cut to a whole number.
int fanLabelLeft(int fsp1Left, double selector);

} // namespace vc
