#pragma once
// The relay box on the production line: two relays switched by frames to destination "REL". Relay 1 is the
// product's supply. It never answers.
//
//   REL1        relay 1 (supply) on
//   REL0        both relays off
//   R<n><s>     relay n (1 or 2) to state s (1 on, 0 off): R11, R10, R21, R20

#include <QObject>

#include <array>

namespace vc::sim {

class Line;
struct Frame;

class RelayBox : public QObject
{
    Q_OBJECT
public:
    explicit RelayBox(Line *line, QObject *parent = nullptr);

    bool relay(int n) const { return n >= 1 && n <= 2 && m_relays[size_t(n - 1)]; }
    void setRelay(int n, bool on);

Q_SIGNALS:
    void relayChanged(int n, bool on);

private:
    void onFrame(const Frame &f);
    std::array<bool, 2> m_relays{};
};

} // namespace vc::sim
