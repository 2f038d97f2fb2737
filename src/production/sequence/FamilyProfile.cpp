/*
 * Holds the production sequence of each family as constant tables and looks them up by family or
 * by kind of step. A profile points at its row of steps through a span, and the place of a step in
 * that row is its page number, so inserting or moving a row renumbers the pages after it. stepOf
 * turns a kind into such a page, which lets callers avoid fixed numbers. All the data is static,
 * so the spans and pointers handed out stay valid for the whole run.
 */
#include "production/sequence/FamilyProfile.h"

#include "production/core/ConfigCode.h"

#include <algorithm>

namespace vc {

namespace {

using K = SequenceStep::Kind;

// DV words the network message in a different order from the other families; each profile picks
// its own through networkWriteError.
constexpr char kDvNetworkError[] = "KAN BESTAND NIET WEGSCHRIJVEN NAAR NETWERK";
constexpr char kNetworkError[] = "KAN BESTAND NIET NAAR NETWERK WEGSCHRIJVEN";

// Rows that give only a kind and a text leave the check button and the go-on name null, so the
// page's button takes its regular name. The two fan rows add the check's button name first and its
// caption second; the two can differ in case alone, as in "SOSTOPFans" and "SOSTOPFANS".
constexpr SequenceStep kSoSteps[] = {
    {K::Mount, "Monteer de controller in de Solen en sluit de 3 polige kabel op de blok aan"},
    {K::KnobToZero, "Zet de roterende keuze knop op STAND 0"},
    {K::SupplyAndLink, "Sluit eerst de voeding +24V aan en dan de PC aansluiting"},
    {K::FansStopped, "Draaien er ventilatoren ?", "SOSTOPFans", "SOSTOPFANS"},
    {K::KnobToRun, "Zet de roterende keuze knop op STAND 1"},
    {K::FansRun, "Draaien de ventilatoren?", "SOSTARTFANS", "SOSTARTFANS"},
    {K::KnobBack, "Zet de roterende keuze knop op STAND 0"},
    {K::Programming, "Volg de taken "},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : "},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

// Its buttons keep the names the language files know them by, which do not follow the step numbers: the knob
// button of step 2 is "DVS3GAVERDER", the "OK ga verder" of step 3 "DVS2GAVERDER", and so on.
constexpr SequenceStep kDvSteps[] = {
    {K::Mount, "Monteer de controller in de Duvan en sluit de 3 polige kabel op de blok aan", nullptr, nullptr,
     "DVS1GAVERDER"},
    {K::KnobToZero, "Zet de roterende keuze knop op STAND 0", nullptr, nullptr, "DVS3GAVERDER"},
    {K::SupplyAndLink, "Sluit eerst de voeding +24V aan en dan de PC aansluiting", nullptr, nullptr, "DVS2GAVERDER"},
    {K::FansStopped, "Draaien er ventilatoren ?", "DVSTOPFANS", "DVSTOPFANS", "DVS5GAVERDER"},
    {K::KnobToRun, "Zet de roterende keuze knop op STAND 1", nullptr, nullptr, "BitBtn16"},
    {K::FansRun, "Draaien de ventilatoren?", "DVSTARTFANS", "DVSTARTFANS", "DVS7GAVERDER"},
    {K::KnobBack, "Zet de roterende keuze knop op STAND 0", nullptr, nullptr, "BitBtn17"},
    {K::Programming, "Volg de taken ", nullptr, nullptr, "DVS4GAVERDER"},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop", nullptr, nullptr, "DVS6GAVERDER"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : ", nullptr, nullptr,
     "DVS8GAVERDER"},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

// The kinds and their order equal those of SO, so every kind has the same page number in both.
// Only the names and captions of the fan checks differ.
constexpr SequenceStep kMiSteps[] = {
    {K::Mount, "Monteer de controller in de Solen en sluit de 3 polige kabel op de blok aan"},
    {K::KnobToZero, "Zet de roterende keuze knop op STAND 0"},
    {K::SupplyAndLink, "Sluit eerst de voeding +24V aan en dan de PC aansluiting"},
    {K::FansStopped, "Draaien er ventilatoren ?", "MISTOPFans", "MISTOPFANS"},
    {K::KnobToRun, "Zet de roterende keuze knop op STAND 1"},
    {K::FansRun, "Draaien de ventilatoren?", "MISTARTFANS", "MISTARTFANS"},
    {K::KnobBack, "Zet de roterende keuze knop op STAND 0"},
    {K::Programming, "Volg de taken "},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : "},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

// Twelve pages: a 240 V supply, the knob to STAND 3 for the fan run, and the red-LED check after the sensor step.
constexpr SequenceStep kPeSteps[] = {
    {K::Mount, "Monteer de voeding en sluit de ventilatorkabel en ventilatoren aan, (water sensor nog niet)"},
    {K::KnobToZero, "Zet de roterende keuze knop op STAND 0"},
    {K::SupplyAndLink, "Sluit eerst de voeding 240Vac aan en dan de PC aansluiting"},
    {K::FansStopped, "Draaien er ventilatoren ?", "PESTOPFans", "PESTOPFANS"},
    {K::KnobToRun, "Zet de roterende keuze knop op STAND 3"},
    {K::FansRun, "Draaien de ventilatoren ?", "PESTARTFANS", "PESTARTFANS"},
    {K::KnobBack, "Zet de roterende keuze knop op STAND 0"},
    {K::Programming, "Volg de taken "},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : "},
    {K::RedLed, "Druk op de bediening en kijk of in de 3 standen de RODE leds werken", "PESTARTFANS2", "PESTARTFANS"},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

// Profiles are found by familyIndex and not by their place here, but familyProfiles hands them out
// in this order. Designated initialisers must follow the field order of FamilyProfile, and a field
// left out would silently become zero, false or null, so a new field needs a value in each of the
// four rows.
constexpr FamilyProfile kProfiles[] = {
    {
        .familyIndex = FamilySO,
        .steps = kSoSteps,
        .eepromWriteLimitMs = 30000,
        .ponRepeatMs = 300,
        .mode7MountingPicture = true,
        .keepFocusOnSensorStep = false,
        .sensorInstructions = true,
        .networkWriteError = kNetworkError,
        .serialWindowOn = true,
        .pollingBlipAtProgrammingEnd = false,
        .pageControl = "PCSO",
        .recordToNumberKey = "TONummer",
        .unitTypeReference = false,
    },
    {
        .familyIndex = FamilyDV,
        .steps = kDvSteps,
        .eepromWriteLimitMs = 60000,
        .ponRepeatMs = 100,
        .mode7MountingPicture = true,
        .keepFocusOnSensorStep = true,
        .sensorInstructions = true,
        .networkWriteError = kDvNetworkError,
        .serialWindowOn = false,
        .pollingBlipAtProgrammingEnd = true,
        .pageControl = "PCDV",
        .recordToNumberKey = "TOnr",
        .unitTypeReference = false,
    },
    {
        .familyIndex = FamilyMI,
        .steps = kMiSteps,
        .eepromWriteLimitMs = 30000,
        .ponRepeatMs = 300,
        .mode7MountingPicture = true,
        .keepFocusOnSensorStep = false,
        .sensorInstructions = true,
        .networkWriteError = kNetworkError,
        .serialWindowOn = true,
        .pollingBlipAtProgrammingEnd = false,
        .pageControl = "PCMI",
        .recordToNumberKey = "TOnr",
        .unitTypeReference = false,
    },
    {
        .familyIndex = FamilyPE,
        .steps = kPeSteps,
        .eepromWriteLimitMs = 30000,
        .ponRepeatMs = 300,
        .mode7MountingPicture = false,
        .keepFocusOnSensorStep = false,
        .sensorInstructions = false,
        .networkWriteError = kNetworkError,
        .serialWindowOn = true,
        .pollingBlipAtProgrammingEnd = false,
        .pageControl = "PCPE",
        .recordToNumberKey = "TONummer",
        .unitTypeReference = true,
    },
};

} // namespace

// Searches the rows from the front and returns the page of the first match, counted from 1 so that
// 0 can mean the family has no such step.
int FamilyProfile::stepOf(SequenceStep::Kind kind) const
{
    const auto it = std::find_if(steps.begin(), steps.end(), [kind](const SequenceStep &s) { return s.kind == kind; });
    // SupplyAndLink is the third row in all four tables, so it gives 2 + 1 = 3. RedLed gives 11
    // for PE and 0 for SO, DV and MI; Final gives 12 for PE and 11 for the others.
    return it == steps.end() ? 0 : int(it - steps.begin()) + 1;
}

// These words end up in stored results and are compared across families, so changing one splits
// the figures for that step into an old and a new name.
const char *stepName(SequenceStep::Kind kind)
{
    // The switch has no default, which lets a compiler warn when a new Kind is added without a
    // name here.
    switch (kind) {
    case K::Mount: return "mount";
    case K::KnobToZero: return "knob to 0";
    case K::SupplyAndLink: return "supply and PC link";
    case K::FansStopped: return "fans stopped?";
    case K::KnobToRun: return "knob to run";
    case K::FansRun: return "fans run?";
    case K::KnobBack: return "knob back to 0";
    case K::Programming: return "programming";
    case K::KnobCheck: return "mode knob";
    case K::Sensor: return "sensors and unplug";
    case K::RedLed: return "LED check";
    case K::Final: return "record and label";
    }
    // Reached only with a value outside the enumeration; the empty text spares callers a null
    // check.
    return "";
}

std::span<const FamilyProfile> familyProfiles()
{
    // The span covers the static table itself, so nothing is copied and the caller has nothing to
    // free.
    return kProfiles;
}

const FamilyProfile *familyProfile(int familyIndex)
{
    // Compares the index of each row, so an index with gaps or out of range ends in nullptr and
    // never reads past the table.
    for (const FamilyProfile &p : kProfiles)
        if (p.familyIndex == familyIndex)
            return &p;
    return nullptr;
}

} // namespace vc
