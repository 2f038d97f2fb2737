#pragma once
// The link as the booster editor finds it once a booster at address 1 has answered and finished its
// listing: the state every transfer test (and the EEPROM benchmark) starts from. The parameters the unit
// reported are exactly the ones the booster page writes.

#include "link/DeviceState.h"

#include <QList>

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

} // namespace vc::test
