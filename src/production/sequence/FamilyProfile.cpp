#include "production/sequence/FamilyProfile.h"

#include "production/core/ConfigCode.h"

namespace vc {

namespace {

constexpr char kDvNetworkError[] = "KAN BESTAND NIET WEGSCHRIJVEN NAAR NETWERK";
constexpr char kNetworkError[] = "KAN BESTAND NIET NAAR NETWERK WEGSCHRIJVEN";

//                       write   PON  mode7  focus  sensors redLED last  network         ON    blip   pages
constexpr FamilyProfile kSo{FamilySO, 30000, 300, true, false, true, false, 11, kNetworkError, true, false,
                            "PCSO"};
constexpr FamilyProfile kDv{FamilyDV, 60000, 100, true, true, true, false, 11, kDvNetworkError, false, true,
                            "PCDV"};
constexpr FamilyProfile kMi{FamilyMI, 30000, 300, true, false, true, false, 11, kNetworkError, true, false,
                            "PCMI"};
constexpr FamilyProfile kPe{FamilyPE, 30000, 300, false, false, false, true, 12, kNetworkError, true, false,
                            "PCPE"};

} // namespace

const FamilyProfile *familyProfile(int familyIndex)
{
    switch (familyIndex) {
    case FamilySO: return &kSo;
    case FamilyDV: return &kDv;
    case FamilyMI: return &kMi;
    case FamilyPE: return &kPe;
    default: return nullptr;
    }
}

} // namespace vc
