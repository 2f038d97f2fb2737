#pragma once
// What the live monitor shows, kept apart from the widgets that show it. The poller and the status mapping
// compute a DisplayUpdate (the fields a tick changes, by object name); the window applies it to its widgets and
// the DisplayState mirror keeps the texts and colours that the next tick reads back (blinking from the current
// colour, texts copied from one field to another, the log writer's columns).

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace vc {

// The named colours of the live monitor.
namespace colour {
inline const QColor white{255, 255, 255};
inline const QColor red{255, 0, 0};
inline const QColor lime{0, 255, 0};
inline const QColor blue{0, 0, 255};
inline const QColor yellow{255, 255, 0};
inline const QColor skyBlue{166, 202, 240};
inline const QColor lightRed{255, 128, 128};   // EEPROM fields: connected, not yet read
inline const QColor lightBlue{223, 242, 253};  // submode light, first position
inline const QColor paleGreen{214, 255, 202};  // submode light, not selected
} // namespace colour

// One field's change; unset parts stay as they are.
struct FieldChange
{
    std::optional<QString> text;
    std::optional<QColor> color;
    std::optional<bool> visible;
    std::optional<bool> enabled;

    void merge(const FieldChange &later);
    bool operator==(const FieldChange &) const = default;
};

// The changes of one tick, by object name. A later change of the same part of a field wins, as when the
// handler writes a control twice.
class DisplayUpdate
{
public:
    DisplayUpdate &setText(const QString &name, const QString &text);
    DisplayUpdate &setColor(const QString &name, const QColor &color);
    DisplayUpdate &setVisible(const QString &name, bool visible);
    DisplayUpdate &show(const QString &name) { return setVisible(name, true); }
    DisplayUpdate &hide(const QString &name) { return setVisible(name, false); }
    DisplayUpdate &setEnabled(const QString &name, bool enabled);
    void merge(const DisplayUpdate &later);

    bool isEmpty() const { return m_order.isEmpty(); }
    bool contains(const QString &name) const { return m_fields.contains(name); }
    // Object names in the order they were first changed.
    const QStringList &names() const { return m_order; }
    FieldChange field(const QString &name) const { return m_fields.value(name); }
    std::optional<QString> text(const QString &name) const { return field(name).text; }
    std::optional<QColor> color(const QString &name) const { return field(name).color; }
    std::optional<bool> visible(const QString &name) const { return field(name).visible; }
    std::optional<bool> enabled(const QString &name) const { return field(name).enabled; }

private:
    FieldChange &touch(const QString &name);
    QStringList m_order;
    QHash<QString, FieldChange> m_fields;
};

// The current look of one field.
struct FieldState
{
    QString text;
    QColor color;       // invalid: the field's own default
    bool visible = true;
    bool enabled = true;
};

// The current look of every field the live monitor drives.
class DisplayState
{
public:
    void apply(const DisplayUpdate &update);
    bool contains(const QString &name) const { return m_fields.contains(name); }
    QStringList names() const { return m_fields.keys(); }
    FieldState field(const QString &name) const { return m_fields.value(name); }
    QString text(const QString &name) const { return m_fields.value(name).text; }
    QColor color(const QString &name) const { return m_fields.value(name).color; }
    bool isVisible(const QString &name) const { return m_fields.value(name).visible; }
    bool isEnabled(const QString &name) const { return m_fields.value(name).enabled; }

    // A field's text as it will be once `pending` is applied (a text copied later in the same tick).
    QString textAfter(const QString &name, const DisplayUpdate &pending) const;
    QColor colorAfter(const QString &name, const DisplayUpdate &pending) const;

private:
    QHash<QString, FieldState> m_fields;
};

} // namespace vc
