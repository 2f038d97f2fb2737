#include "app/AppWiring.h"

#include "app/AppWindows.h"
#include "app/TForm1.h"

#if VELOCON_HAVE_EEPROM
#include "eeprom/StandardProfile.h"
#endif
#if VELOCON_HAVE_LOGGING
#include "logging/LogReplay.h" // TProgressForm.h needs the full type for its QPointer
#include "logging/TProgressForm.h"
#endif

namespace vc {

void wireSubsystems(AppWindows &windows)
{
#if VELOCON_HAVE_LOGGING
    windows.setFactory(QStringLiteral("TProgressForm"), [](AppWindows &) { return new TProgressForm; });
#endif
    windows.prepareMainWindow = [](TForm1 &form) {
#if VELOCON_HAVE_EEPROM
        form.hooks.writeStandardProfile = [](const QString &settingsFolder) { writeStandardProfile(settingsFolder); };
#else
        Q_UNUSED(form);
#endif
    };
}

} // namespace vc
