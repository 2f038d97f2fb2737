// The MI (Mirat) family page: the DV pages with the controller mounted as in the Solen.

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
    {K::FanCheck, "Draaien er ventilatoren ?", "MISTOPFans", "MISTOPFANS"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 1"},
    {K::FanCheck, "Draaien de ventilatoren?", "MISTARTFANS", "MISTARTFANS"},
    {K::GoOn, "Zet de roterende keuze knop op STAND 0"},
    {K::Programming, "Volg de taken "},
    {K::KnobCheck, "Draai met een shroevendraaier aan de mode knop"},
    {K::Sensor, "1) Verwijder PC verbinding 2) monteer en verbind de water sensor : "},
    {K::Final, "De PC zal een aantal taken uitvoeren"},
};

} // namespace

const FamilyPageLayout &miPageLayout()
{
    static const FamilyPageLayout entry{FamilyMI, "MI", "MI", "TOMirat", kSteps, false, false};
    return entry;
}

void buildMiPage(FamilyPageHost &host)
{
    buildFamilyStepPage(host, miPageLayout());
}

} // namespace vc
