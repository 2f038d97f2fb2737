#include "app/AppWiring.h"

#include "app/AppWindows.h"
#include "app/TForm1.h"

#if VELOCON_HAVE_EEPROM
#include "eeprom/StandardProfile.h"
#endif

namespace vc {

void wireSubsystems(AppWindows &windows)
{
    windows.prepareMainWindow = [](TForm1 &form) {
#if VELOCON_HAVE_EEPROM
        form.hooks.writeStandardProfile = [](const QString &settingsFolder) { writeStandardProfile(settingsFolder); };
#else
        Q_UNUSED(form);
#endif
    };
}

} // namespace vc
