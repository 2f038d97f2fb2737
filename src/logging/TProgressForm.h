#pragma once
// The progress window of a capture replay: a gauge over the bytes read, the replay's day and time, and
// "Stop". It stays on top of the other windows and follows the replay it is attached to: shown when the
// replay starts, hidden when it ends; "Stop" ends the replay at the next character and hides the window.
// Not modal: the main window stays usable while the replay runs.

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vc {
class LogReplay;
}

class TProgressForm : public QWidget
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget *parent = nullptr);

    // Follows replay from now on (one replay at a time; a second call replaces the first). Not owned.
    void attach(vc::LogReplay *replay);
    vc::LogReplay *replay() const { return m_replay; }

    void StopClick();

    QProgressBar *CGauge1 = nullptr;
    QLabel *StaticText1 = nullptr;
    QPushButton *Stop = nullptr;

private:
    void replayStarted(qint64 totalBytes);
    void replayProgress(qint64 done);

    QPointer<vc::LogReplay> m_replay;
    // The gauge counts in units of 2^m_shift bytes, so a capture beyond 2 GB still fits its int range.
    int m_shift = 0;
};
