#pragma once
// The live monitor's pictures, painted in code: the controller in its housing, the fan booster, the sensors,
// the control panel, the not-connected instruction and the connection symbols. The display fields that sit
// on a picture are child widgets placed at the spots the picture leaves for them.

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QWidget>

namespace vc {

// A round signal light (status shape, level lights, booster lights); its colour is the display's.
class Lamp : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit Lamp(int diameter, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color = Qt::white;
};

// The controller: housing, rotary mode switch, terminal strip, service connector and fan. Fixed size.
class ControllerArt : public QWidget
{
    Q_OBJECT
public:
    explicit ControllerArt(QWidget *parent = nullptr);
    static constexpr QSize kSize{620, 420};
    // Where the overlays go (widget coordinates).
    static QRect switchDigitRect();
    static QRect sensorSpot();       // the water / water-and-room sensor pictures
    static QRect roomSensorSpot();   // the room-only sensor picture
    static QRect controlPanelSpot();
    static QPoint supplyValueAt();
    static QPoint fanValueAt();
    static QPoint temperaturesAt();

protected:
    void paintEvent(QPaintEvent *) override;
};

// The fan booster: a long housing with its grille and three fans. Fixed size.
class BoosterArt : public QWidget
{
    Q_OBJECT
public:
    explicit BoosterArt(QWidget *parent = nullptr);
    static constexpr QSize kSize{560, 230};
    static QPoint waterValuesAt();
    static QPoint roomValuesAt();

protected:
    void paintEvent(QPaintEvent *) override;
};

// A sensor picture on white: a pipe-mounted water probe, a wall room sensor, or both.
class SensorArt : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Water, Room, WaterAndRoom };
    SensorArt(Kind kind, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Kind m_kind;
};

// The wall control panel with its three level lights (the lights are child Lamps at lightCentre()).
class ControlPanelArt : public QWidget
{
    Q_OBJECT
public:
    explicit ControlPanelArt(QSize size, QWidget *parent = nullptr);
    QPoint lightCentre(int index) const; // 0..2

protected:
    void paintEvent(QPaintEvent *) override;
};

// The controller with the service cable and an arrow to its USB connector.
class CableArt : public QWidget
{
    Q_OBJECT
public:
    explicit CableArt(QWidget *parent = nullptr);
    static constexpr QSize kSize{520, 200};
    // Where the arrow starts (the instruction text sits there).
    static QRect arrowTextRect();

protected:
    void paintEvent(QPaintEvent *) override;
};

// The page symbols of the live monitor: plug in (connected, lime) and plug out (disconnected, red).
QIcon connectionIcon(bool connected);

} // namespace vc
