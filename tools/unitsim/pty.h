#pragma once
// The simulator's end of the serial line in the unitsim program: a pseudo-terminal whose slave side the tool
// opens like a serial port. Pacing and tags are the Port's.

#include "port.h"

#include <QString>

class QSocketNotifier;

namespace vc {
class Timer;
}

namespace vc::sim {

class Pty : public Port
{
    Q_OBJECT
public:
    explicit Pty(QObject *parent = nullptr);
    ~Pty() override;

    // Creates the pseudo-terminal; false with a reason in *error.
    bool open(QString *error);
    // The device path the tool opens ("/dev/pts/7").
    QString path() const { return m_path; }

protected:
    // Writes what the terminal takes now.
    qsizetype writeOut(const char *data, qsizetype size) override;
    bool waitingForRoom() const override;
    void waitForRoom() override;

private:
    void readMaster();
    void checkStaleInput();

    int m_master = -1;
    int m_slave = -1; // kept open so the master never sees a hang-up while the tool closes and reopens
    QString m_path;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;

    Timer *m_staleTimer = nullptr;
    int m_lastInputQueue = 0;
    int m_staleChecks = 0;
};

} // namespace vc::sim
