// The SO (Solen) family page: the DV pages with the Solen mounting text, and on the sensor page the room
// sensor's caption and two more pictures of where it goes.

#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"

namespace vc {

const FamilyPageLayout &soPageLayout()
{
    static const FamilyPageLayout entry{FamilySO, "SO", "SO", "TOSolen", familyProfile(FamilySO)->steps, false, true};
    return entry;
}

void buildSoPage(FamilyPageHost &host)
{
    buildFamilyStepPage(host, soPageLayout());
}

} // namespace vc
