#pragma once
// An activator unit: takes the plain texts "<POW1>" and "<POW0>" (no lead-in, no checksum) and switches its
// supply accordingly. It never answers.

#include <QObject>

namespace vc::sim {

class Line;
struct Frame;

class Activator : public QObject
{
    Q_OBJECT
public:
    explicit Activator(Line *line, QObject *parent = nullptr);

    bool supply() const { return m_supply; }
    void setSupply(bool on);

private:
    void onFrame(const Frame &f);
    bool m_supply = false;
};

} // namespace vc::sim
