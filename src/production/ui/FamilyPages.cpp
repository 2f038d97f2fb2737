#include "production/ui/FamilyPages.h"

#include "production/core/ConfigCode.h"

namespace vc {

std::span<const FamilyPageEntry> familyPages()
{
    // A family's sequence page plugs its builder in here.
    static constexpr FamilyPageEntry kPages[] = {
        {FamilySO, "TabSheetSO", "SO", nullptr},
        {FamilyDV, "TabSheetDV", "DV", nullptr},
        {FamilyMI, "TabSheetMI", "MI", nullptr},
        {FamilyNV, "TabSheetNV", "NV", nullptr},
        {FamilyPE, "TabSheetPE", "PE", nullptr},
        {FamilyKV, "TabSheetKV", "KV", nullptr},
    };
    return kPages;
}

} // namespace vc
