// The SO (Solen) family page: the DV pages with the Solen mounting text, and on the sensor page the room
// sensor's caption and two more pictures of where it goes.

#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"

namespace vc {

namespace {

using K = StepPageLayout::Kind;

constexpr StepPageLayout kSteps[] = {
    {K::GoOn, "Monteer de controller in de Solen en sluit de 3 polige kabel op de blok aan"},
    {K::KnobButton, "Zet de roterende keuze knop op STAND 0"},
    {K::GoOn, "Sluit eerst de voeding +24V aan en dan de PC aansluiting"},
    {K::FanCheck, "Draaien er ventilatoren ?", "SOSTOPFans", "SOSTOPFANS"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 1"},
    {K::FanCheck, "Draaien de ventilatoren?", "SOSTARTFANS", "SOSTARTFANS"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 0"},
    {K::Programming, "Volg de taken "},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : "},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

} // namespace

const FamilyPageLayout &soPageLayout()
{
    static const FamilyPageLayout entry{FamilySO, "SO", "SO", "TOSolen", kSteps, false, true};
    return entry;
}

void buildSoPage(FamilyPageHost &host)
{
    buildFamilyStepPage(host, soPageLayout());
}

} // namespace vc
