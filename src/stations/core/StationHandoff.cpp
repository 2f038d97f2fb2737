#include "stations/core/StationHandoff.h"

namespace vc {

bool StationHandoff::selfTestReported(int step, bool versionReported, double version)
{
    testStep = step;
    // Without a version the report is taken no further: the step is known, but not whether it is done.
    if (!versionReported)
        return false;
    reportedVersion = version;
    const bool expected = reportedVersion == expectedVersion;
    if (!expected)
        testStep = 999;
    if (testStep >= 1)
        stepDone = 1;
    return expected;
}

void StationHandoff::serviceModeLeft()
{
    testStep = 999;
    testRunning = 0;
    stepDone = 1;
    reportedVersion = 0;
    startEnabled = true;
    testStopped = true;
}

} // namespace vc
