#pragma once
// The product on the line: what order intake worked out from the order and its configuration code, and
// what the production sequence and the record need of it. One plain value; intake makes a new one for every
// product, so nothing of an earlier product can leak into the next.

#include "production/core/ConfigCode.h"

#include <QMetaType>
#include <QString>

namespace vc {

// The label texts intake works out for the product's family page of the label window.
struct ProductLabelFields
{
    QString type;       // SO, DV, MI, KV type ("T01", ...); "DEMO" in mode 0
    QString power;      // "15W", "3.5W", ...
    QString supply;     // "24VDC", "240Vac", ...; empty where the family's label has no supply field
    bool sticker230 = false;
    QString bmsBox;     // "Not connected" or "0-10V input" (SO, DV)
    QString caption;    // PE family caption ("Pelmo DEMO" in mode 0)
    QString peReference; // PE unit type reference
    bool operator==(const ProductLabelFields &) const = default;
};

struct ProductState
{
    QString orderNr;
    QString toNumber;
    // The order's TO-number file when one exists for it (the product's settings then come from it).
    QString toNumberFile;
    QString configCode;

    int familyIndex = NoFamily;
    QString familyCode;  // "DV"
    QString modeNumber = QStringLiteral("1"); // decimal text "1".."15"
    int modeDigitValue = 1;
    QChar submodeDigit;
    bool controlPanelFitted = false;
    int submodeValue = 1; // 1..3
    SensorShown roomSensor = SensorShown::NotApplicable;
    SensorShown waterSensor = SensorShown::NotApplicable;
    bool supply230 = false;

    // Pelmo unit type reference and its parts (positions 1..4, 10..12, 13..14, 20..21).
    QString peTypePrefix;
    QString peWidthCode;
    QString peFanTypeCode;
    QString peControlTypeCode;

    bool enkelConfig = false; // "Enkel configureren" at intake (the first step); later steps read the box
    // The program clock when intake started the test clock (before mounting the control panel); -1: when the
    // sequence starts.
    qint64 intakeMs = -1;
    ProductLabelFields label;

    int modeNumberValue() const { return modeNumber.toInt(); }
};

} // namespace vc

Q_DECLARE_METATYPE(vc::ProductState)
