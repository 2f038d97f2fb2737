/*
 * Lists the family pages in page order, each with its tab and its builder. The table is static, so
 * the returned span stays valid after the call.
 */
#include "production/ui/FamilyPages.h"

#include "production/core/ConfigCode.h"
#include "production/ui/FamilyStepPage.h"

namespace vc {

std::span<const FamilyPageEntry> familyPages()
{
    // A family's sequence page plugs its builder in here.
    static constexpr FamilyPageEntry kPages[] = {
        {FamilySO, "TabSheetSO", "SO", buildSoPage},
        {FamilyDV, "TabSheetDV", "DV", buildDvPage},
        {FamilyMI, "TabSheetMI", "MI", buildMiPage},
        {FamilyNV, "TabSheetNV", "NV", nullptr},
        {FamilyPE, "TabSheetPE", "PE", buildPePage},
        {FamilyKV, "TabSheetKV", "KV", nullptr},
    };
    return kPages;
}

} // namespace vc
