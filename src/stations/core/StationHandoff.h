#pragma once
// What a board-test station knows of its unit's self-test. The unit reports its steps as service-mode texts
// (the frame decoder passes them on as signals); the station's step machine reads these fields and the live
// monitor keeps a waiting step going with the wake-up frame.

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

    // A step report. A firmware version other than the expected one stops the run (step 999). Returns true
    // when the report carried the expected version (the booster station shows it).
    bool selfTestReported(int step, bool versionReported, double version);
    // The unit left service mode: the run is over and the start button free again.
    void serviceModeLeft();

    // The run waits for the unit's next report.
    bool waitingForUnit() const { return testRunning == 1 && stepDone == 0; }
};

} // namespace vc
