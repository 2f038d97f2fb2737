#pragma once
// Windows built in code give their widgets the names the language file and the log columns know them by.

#include <QString>

namespace vc {

// w, with its object name set.
template <typename W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

} // namespace vc
