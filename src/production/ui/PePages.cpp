// The PE (Pelmo) family page: twelve pages; a 240 V supply, the knob to STAND 3 for the fan run, the unit
// type reference on the first page, and the red-LED check after the sensor step.

#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"

namespace vc {

const FamilyPageLayout &pePageLayout()
{
    static const FamilyPageLayout entry{FamilyPE, "PE", "PE", "TOPelmo", familyProfile(FamilyPE)->steps, true, false};
    return entry;
}

void buildPePage(FamilyPageHost &host)
{
    buildFamilyStepPage(host, pePageLayout());
}

} // namespace vc
