#pragma once
// A booster on the other end of a LinkSession whose port is not open: it reads every frame the session
// writes (from the serial's ComMemo lines) and answers through InjectFrame after a short delay on the
// program clock, so transfer tests run under a ManualClock in a few milliseconds.

#include "common/Clock.h"
#include "link/LinkSession.h"
#include "support/UnitFrames.h"

#include <QSet>
#include <QStringList>

#include <array>

namespace vc::test {

class FakeUnit : public QObject
{
public:
    int address = 1;
    int latencyMs = 20;
    bool ackWrites = true;
    bool answerReads = true;
    QSet<int> stuck;       // acknowledged, value kept
    QSet<int> unanswered;  // writes of these indices are never acknowledged
    std::array<int, 1000> eeprom{};
    QStringList bodies;    // every frame body received, in order

    explicit FakeUnit(LinkSession &link) : m_link(link)
    {
        connect(&link.serial(), &SerialComTread::comMemoLine, this, &FakeUnit::onSent);
    }

    QStringList writes() const
    {
        QStringList w;
        for (const QString &b : bodies)
            if (b.mid(13, 3) == QLatin1String("WEE"))
                w << b;
        return w;
    }

private:
    void later(std::function<void()> fn) { Clock::instance().callAt(Clock::instance().nowMs() + latencyMs, this, fn); }

    void inject(const QByteArray &content)
    {
        m_link.serial().InjectFrame(QString::fromLatin1(receivedText(content)));
    }

    QByteArray own(const char *command) const
    {
        return "MXC" + three(address) + "PCU999Z" + command;
    }

    void onSent(const QString &line)
    {
        // "<" + "00999" + body + checksum + ">"
        if (!line.startsWith(QLatin1String("<00999")) || !line.endsWith(QLatin1Char('>')))
            return;
        const QString body = line.mid(6, line.size() - 10);
        bodies << body;
        const QString command = body.mid(13, 3);
        if (command == QLatin1String("WEE")) {
            const int index = body.mid(16, 3).toInt();
            const int value = body.mid(19).toInt();
            if (!ackWrites || unanswered.contains(index))
                return;
            later([this, index, value] {
                if (!stuck.contains(index))
                    eeprom[size_t(index)] = value;
                m_link.serial().InjectFrame(QStringLiteral("OK"));
            });
        } else if (command == QLatin1String("PEE") && answerReads) {
            later([this] {
                for (int i = 0; i < 1000; ++i)
                    inject(own("PEE") + three(i) + QByteArray::number(eeprom[size_t(i)]));
            });
        }
    }

    LinkSession &m_link;
};

} // namespace vc::test
