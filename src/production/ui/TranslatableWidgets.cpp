/*
 * Finds out by cast which kind of text a widget carries, then gives the registry its object name
 * with a matching pair of closures to read and replace that text. The closures hold a guarded
 * pointer, so they can be called after the widget is destroyed.
 */
#include "production/ui/TranslatableWidgets.h"

#include "production/core/LanguageFile.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>

namespace vc {

bool addTranslatable(TranslatableTexts &texts, QWidget *widget)
{
    if (!widget || widget->objectName().isEmpty())
        return false;
    // The registry may outlive a page torn down in a test: a control that is gone reads as empty.
    const QPointer<QWidget> w(widget);
    // The cast settles the kind once, at registration, which is why the closures can use
    // static_cast.
    if (qobject_cast<QLabel *>(widget)) {
        texts.add(widget->objectName(), [w] { return w ? static_cast<QLabel *>(w.data())->text() : QString(); },
                  [w](const QString &t) {
                      if (w)
                          static_cast<QLabel *>(w.data())->setText(t);
                  });
        return true;
    }
    if (qobject_cast<QAbstractButton *>(widget)) {
        texts.add(widget->objectName(),
                  [w] { return w ? static_cast<QAbstractButton *>(w.data())->text() : QString(); },
                  [w](const QString &t) {
                      if (w)
                          static_cast<QAbstractButton *>(w.data())->setText(t);
                  });
        return true;
    }
    // A group box keeps its text as a title and is no QAbstractButton, so it needs its own branch.
    if (qobject_cast<QGroupBox *>(widget)) {
        texts.add(widget->objectName(), [w] { return w ? static_cast<QGroupBox *>(w.data())->title() : QString(); },
                  [w](const QString &t) {
                      if (w)
                          static_cast<QGroupBox *>(w.data())->setTitle(t);
                  });
        return true;
    }
    return false;
}

} // namespace vc
