#pragma once
// The link as the booster editor finds it once a booster at address 1 has answered and finished its
// listing: the state every transfer test (and the EEPROM benchmark) starts from. The parameters the unit
// reported are exactly the ones the booster page writes.

#include "link/DeviceState.h"

#include <QList>

#include <array>

namespace vc::test {

// The indices "write" sends for the booster page, in the order they go out.
inline const QList<int> kBoosterWriteSet = {0,  1,  2,   3,   4,   5,   6,   7,   8,   9,   10,  11,
                                            12, 13, 14,  15,  74,  78,  84,  98,  99,  100, 101, 102,
                                            103, 104, 105, 132, 133, 134, 135, 136, 137, 138, 139, 140};

inline void prepareBoosterLink(DeviceState &s)
{
    s.currentAddress = 1;
    s.lastSourceAddress = 1;
    s.frameKindChar = 'Z';
    s.aliveCount = 10;
    s.infDone = true;
    for (int i : kBoosterWriteSet)
        s.units[1].paramPresent[size_t(i)] = 1;
}

// Values every field of the booster page accepts, and something else everywhere else (never 255, an erased
// cell).
inline std::array<float, UnitRecord::kEepromSize> boosterImage()
{
    std::array<float, UnitRecord::kEepromSize> img{};
    for (int i = 0; i < UnitRecord::kEepromSize; ++i)
        img[size_t(i)] = float((i * 7) % 200);
    for (int i = 8; i <= 15; ++i)
        img[size_t(i)] = float(30 + i);
    for (int i = 132; i <= 138; ++i)
        img[size_t(i)] = float(i - 116);
    img[6] = 3;
    img[98] = 4;
    img[74] = 15;
    img[78] = 10;
    img[84] = 15;
    img[99] = 30;
    img[100] = 60;
    img[101] = 70;
    img[102] = 80;
    img[103] = 92;
    img[104] = 100;
    img[139] = 1;
    img[140] = 0;
    return img;
}

} // namespace vc::test
