// A stand-in for the updater library, built in several variants (see CMakeLists.txt). It writes every call
// it gets to "updater_calls.log" in the current directory, so a test can check what the program asked.

#include <cstdio>

namespace {
void logCall(const char *text)
{
    if (FILE *f = std::fopen("updater_calls.log", "a")) {
        std::fputs(text, f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}
} // namespace

extern "C" {

void _SetRestartParameters(const char *parameters)
{
    char line[128];
    std::snprintf(line, sizeof line, "SetRestartParameters(%s)", parameters ? parameters : "null");
    logCall(line);
}

void _SkipVersionCheck(int skip)
{
    char line[64];
    std::snprintf(line, sizeof line, "SkipVersionCheck(%d)", skip);
    logCall(line);
}

#ifndef FAKE_UPDATER_WITHOUT_DIRECT_START
void _SetDirectStart(int direct)
{
    char line[64];
    std::snprintf(line, sizeof line, "SetDirectStart(%d)", direct);
    logCall(line);
}
#endif

int _CheckForNewVersion()
{
    logCall("CheckForNewVersion()");
    return FAKE_UPDATER_RESULT;
}

} // extern "C"
