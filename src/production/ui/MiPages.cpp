// The MI (Mirat) family page: the DV pages with the controller mounted as in the Solen.

#include "production/core/ConfigCode.h"
#include "production/ui/FamilyPages.h"
#include "production/ui/FamilyStepPage.h"

namespace vc {

const FamilyPageLayout &miPageLayout()
{
    static const FamilyPageLayout entry{FamilyMI, "MI", "MI", "TOMirat", familyProfile(FamilyMI)->steps, false, false};
    return entry;
}

void buildMiPage(FamilyPageHost &host)
{
    buildFamilyStepPage(host, miPageLayout());
}

} // namespace vc
