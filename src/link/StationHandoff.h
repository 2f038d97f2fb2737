#pragma once
// The fields a board-test station shares with the frame decoder. The unit under test reports its self-test
// steps as service-mode texts; the decoder writes them here and the station's step machine reads them.

namespace vc {

struct StationHandoff
{
    int testStep = 0;            // 999 = stopped
    int testRunning = 0;         // 0/1
    int stepDone = 0;            // 0/1
    double reportedVersion = 0;  // firmware version the unit reported with its start text
    double expectedVersion = 0;  // from the station's settings
    bool testStopped = false;
    bool startEnabled = true;    // the station's start button
};

} // namespace vc
