#pragma once
// What went wrong, in detail, for whoever has to find out why: the database driver's own error and the
// [Database] setting it refused, outbox and network-folder errors, printer errors, the system's text for a
// port that failed. The operator's messages stay short and say what to do; this file keeps the rest, which
// would otherwise be lost.
//
// logfiles/velocon-diagnostics.log, Windows-1252 with CR LF like every file of the program, one line per
// entry: "yyyy-MM-dd hh:mm:ss.zzz<TAB>area<TAB>text". When it grows past its size the file becomes
// velocon-diagnostics.1.log (replacing the one before) and a new one starts.
//
// note() returns at once from any thread: the lines are written by a thread of the log's own, so a slow or
// gone network drive under logfiles/ never holds up the window or a sequence. Nothing secret goes in: the
// callers name connections by their fields (driver, host, database, user), never by a connection string;
// passwords the program holds are registered with keepOut() and masked wherever they appear, even inside a
// driver's own error text; and password keys ("PWD=...") are masked before a line is queued.

#include <QString>
#include <QStringView>

namespace vc {

class DiagnosticLog
{
public:
    static constexpr char kFileName[] = "velocon-diagnostics.log";
    static constexpr char kRotatedFileName[] = "velocon-diagnostics.1.log";
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;

    // The program's one log.
    static DiagnosticLog &instance();

    // Where the lines go from now on (the logfiles folder, made when missing). Lines noted before a folder
    // was set (start-up) are kept, up to a few hundred, and written then.
    void setFolder(const QString &logfilesFolder, qint64 maxBytes = kDefaultMaxBytes);
    QString path() const;

    void note(QStringView area, const QString &text);
    // From now on every occurrence of secret in a noted line is masked (a password read for a connection).
    void keepOut(const QString &secret);
    // Waits until every line noted so far is in the file (or could not be written); false after timeoutMs.
    bool flush(int timeoutMs = 5000);
    // Lines that could not be written (a folder that cannot be made, a full disk): the log cannot report
    // its own failures anywhere but here.
    int linesLost() const;

    DiagnosticLog();
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog &) = delete;
    DiagnosticLog &operator=(const DiagnosticLog &) = delete;

private:
    struct State;
    State *m_state;
};

// Convenience for the program's log.
inline void diagnose(QStringView area, const QString &text)
{
    DiagnosticLog::instance().note(area, text);
}

// text with the values of password keys ("PWD=...;", "Password=...", "password=...") masked, a braced
// value to its real end (ODBC doubles a '}' inside it), and line breaks turned into spaces so one entry
// stays one line.
QString withoutSecrets(const QString &text);

} // namespace vc
