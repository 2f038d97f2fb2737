#pragma once
// The production window's coloured panels: a framed label whose background says fitted/done (lime),
// missing/failed (red), running (yellow) or nothing (white). Tests and later steps read the colour back
// with panelColour().

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include <functional>

namespace vc::panels {

inline const QColor lime{0, 255, 0};
inline const QColor red{255, 0, 0};
inline const QColor yellow{255, 255, 0};
inline const QColor white{255, 255, 255};

QLabel *make(const QString &objectName, const QString &text, QWidget *parent = nullptr);
void paint(QWidget *panel, const QColor &colour);
QColor panelColour(const QWidget *panel);
// The pages' pictures are drawings of what to do, not photographs: a framed sketch of size with its caption.
QPixmap sketch(const QString &caption, const QColor &tint, QSize size = QSize(150, 100));
// Makes the panel answer a mouse click (release) while it is enabled.
void onClick(QWidget *panel, std::function<void()> handler);

} // namespace vc::panels
