/*
 * Collects changes per field name and folds them into the remembered look. Each part of a change
 * is optional, so merging or applying touches only the parts that were set. The setters and
 * merge() go through touch(), which keeps the name list and the table in step.
 */
#include "monitor/DisplayUpdate.h"

namespace vc {

void FieldChange::merge(const FieldChange &later)
{
    if (later.text)
        text = later.text;
    if (later.color)
        color = later.color;
    if (later.visible)
        visible = later.visible;
    if (later.enabled)
        enabled = later.enabled;
}

// Records a name in m_order only when it is new, so a field changed twice keeps its first
// position. The reference is for immediate use: a later insertion into the hash can invalidate it.
FieldChange &DisplayUpdate::touch(const QString &name)
{
    auto it = m_fields.find(name);
    if (it == m_fields.end()) {
        m_order.append(name);
        it = m_fields.insert(name, FieldChange{});
    }
    return *it;
}

DisplayUpdate &DisplayUpdate::setText(const QString &name, const QString &text)
{
    touch(name).text = text;
    return *this;
}

DisplayUpdate &DisplayUpdate::setColor(const QString &name, const QColor &color)
{
    touch(name).color = color;
    return *this;
}

DisplayUpdate &DisplayUpdate::setVisible(const QString &name, bool visible)
{
    touch(name).visible = visible;
    return *this;
}

DisplayUpdate &DisplayUpdate::setEnabled(const QString &name, bool enabled)
{
    touch(name).enabled = enabled;
    return *this;
}

void DisplayUpdate::merge(const DisplayUpdate &later)
{
    for (const QString &name : later.m_order)
        touch(name).merge(later.m_fields.value(name));
}

void DisplayState::apply(const DisplayUpdate &update)
{
    for (const QString &name : update.names()) {
        const FieldChange change = update.field(name);
        // A name seen for the first time starts from the FieldState defaults, visible and enabled,
        // before the change is laid over it.
        FieldState &f = m_fields[name];
        if (change.text)
            f.text = *change.text;
        if (change.color)
            f.color = *change.color;
        if (change.visible)
            f.visible = *change.visible;
        if (change.enabled)
            f.enabled = *change.enabled;
    }
}

QString DisplayState::textAfter(const QString &name, const DisplayUpdate &pending) const
{
    // A pending empty text still wins, because only an unset optional falls back to the current
    // text: with "A" shown, a pending "" gives "", while a pending colour alone gives "A".
    return pending.text(name).value_or(text(name));
}

QColor DisplayState::colorAfter(const QString &name, const DisplayUpdate &pending) const
{
    return pending.color(name).value_or(color(name));
}

} // namespace vc
