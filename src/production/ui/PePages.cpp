// The PE (Pelmo) family page: twelve pages; a 240 V supply, the knob to STAND 3 for the fan run, the unit
// type reference on the first page, and the red-LED check after the sensor step.

#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"

namespace vc {

namespace {

using K = StepPageLayout::Kind;

constexpr StepPageLayout kSteps[] = {
    {K::GoOn, "Monteer de voeding en sluit de ventilatorkabel en ventilatoren aan, (water sensor nog niet)"},
    {K::KnobButton, "Zet de roterende keuze knop op STAND 0"},
    {K::GoOn, "Sluit eerst de voeding 240Vac aan en dan de PC aansluiting"},
    {K::FanCheck, "Draaien er ventilatoren ?", "PESTOPFans", "PESTOPFANS"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 3"},
    {K::FanCheck, "Draaien de ventilatoren ?", "PESTARTFANS", "PESTARTFANS"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 0"},
    {K::Programming, "Volg de taken "},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : "},
    {K::RedLed, "Druk op de bediening en kijk of in de 3 standen de RODE leds werken", "PESTARTFANS2", "PESTARTFANS"},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

} // namespace

const FamilyPageLayout &pePageLayout()
{
    static const FamilyPageLayout entry{FamilyPE, "PE", "PE", "TOPelmo", kSteps, true, false};
    return entry;
}

void buildPePage(FamilyPageHost &host)
{
    buildFamilyStepPage(host, pePageLayout());
}

} // namespace vc
