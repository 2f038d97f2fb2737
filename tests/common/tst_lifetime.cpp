// Two rules of the long operations, read from the source tree so that nobody has to remember them:
//
// 1. A co_await stands on its own: `co_await x;`, `T v = co_await x;`, `v = co_await x;` or
//    `co_return co_await x;`. Never inside parentheses (an if, while or switch condition, a function's
//    argument) and never as an operand (`&&`, `||`, `!`, `?:`, a comparison): GCC 12 miscompiles those and
//    resumes into a coroutine frame that is already gone.
//
// 2. Every wait takes a stop token. The waits are the primitives of common/Waits.h, with the place of their
//    first token:
//        WakeUp(deadline, notifier, stop...)   WakeUp::yield(stop...)   yieldOnce(stop...)
//        waitUntil(cond, deadline, notifier, stop...)   waitFor(cond, timeout, notifier, stop...)
//        sleepFor(ms, stop...)
//    and every coroutine the sources declare with a StopToken parameter (a QCoro::Task function: the link's
//    commands, the prompts, the database lookups, the label printing, the engines' steps...), found from
//    their declarations. A call of one of them must put a token in that place: a name the sources declare
//    as a StopToken, or a token() accessor. The token nobody can stop (`{}`, `StopToken()`) is not one, and
//    leaving the place to its default is not either. A call is a wait when it is awaited, kept in a task
//    variable (`auto t = f(...)`) or handed on by co_return; one whose result is thrown away (a message put
//    up for the operator that nothing waits for) may go without.
//
// 3. "Am I still there?" and "is this still the same run?" are asked of a token, not reinvented:
//    - no QPointer to the object itself (a coroutine that checks it after a wait has already resumed into
//      the object; the object's scope ends the wait instead);
//    - no generation counter: a lambda that captures a member (`n = m_opening`) and later compares the copy
//      with the member is a hand-made token; capture the token of an OpScope that each new run stops;
//    - an OpScope member comes after every other data member of its class (destroyed first), so the
//      operations it ends unwind while everything they touch is still there.

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The text with comments, string and character literals and preprocessor lines blanked; positions and line
// ends stay where they were.
QString codeOnly(const QString &text)
{
    QString out = text;
    const qsizetype n = text.size();
    const auto blank = [&](qsizetype i) {
        if (out[i] != QLatin1Char('\n'))
            out[i] = QLatin1Char(' ');
    };
    bool lineStart = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (lineStart && c == QLatin1Char('#')) {
            while (i < n && text[i] != QLatin1Char('\n')) {
                // A continued directive goes on on the next line.
                if (text[i] == QLatin1Char('\\') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                    blank(i++);
                blank(i++);
            }
            continue;
        }
        if (c == QLatin1Char('\n'))
            lineStart = true;
        else if (!c.isSpace())
            lineStart = false;
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                blank(i++);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            blank(i++);
            blank(i++);
            while (i < n && !(text[i] == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')))
                blank(i++);
            if (i < n) {
                blank(i++);
                blank(i++);
            }
        } else if (c == QLatin1Char('"')
                   || (c == QLatin1Char('\'') && !(i > 0 && text[i - 1].isLetterOrNumber()))) {
            ++i;
            while (i < n && text[i] != c && text[i] != QLatin1Char('\n')) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n)
                    blank(i++);
                blank(i++);
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool opening(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{');
}

bool closing(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}');
}

// Index just past the bracket group that opens at `at` (or the end of the text).
qsizetype groupEnd(const QString &code, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < code.size(); ++i) {
        if (opening(code[i]))
            ++depth;
        else if (closing(code[i]) && --depth == 0)
            return i + 1;
    }
    return code.size();
}

// Index just past the template arguments of a call that open at `at` ("ask<Data>(job)": past the '>'), or
// `at` when the '<' there is not one: it must follow a name directly and close before the call's '('.
qsizetype templateArgumentsEnd(const QString &code, qsizetype at)
{
    if (at == 0 || at >= code.size() || code[at] != QLatin1Char('<') || !isWordChar(code[at - 1]))
        return at;
    int depth = 0;
    for (qsizetype i = at; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('<')) {
            ++depth;
        } else if (c == QLatin1Char('>') && --depth == 0) {
            qsizetype next = i + 1;
            while (next < code.size() && code[next].isSpace())
                ++next;
            return next < code.size() && code[next] == QLatin1Char('(') ? i + 1 : at;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('(') || c == QLatin1Char('{')) {
            return at;
        }
    }
    return at;
}

// The text with every bracket group inside it reduced to its brackets: "if (a && b) x =" -> "if () x =".
QString collapsed(const QString &text)
{
    QString out;
    int depth = 0;
    for (const QChar c : text) {
        if (opening(c)) {
            if (depth++ == 0)
                out += c;
        } else if (closing(c)) {
            if (depth > 0 && --depth == 0)
                out += c;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

// The top-level arguments of the call whose "(" is at `at`.
QStringList arguments(const QString &code, qsizetype at)
{
    const qsizetype end = groupEnd(code, at) - 1;
    QStringList args;
    int depth = 0;
    qsizetype from = at + 1;
    for (qsizetype i = at + 1; i < end; ++i) {
        if (opening(code[i]))
            ++depth;
        else if (closing(code[i]))
            --depth;
        else if (code[i] == QLatin1Char(',') && depth == 0) {
            args << code.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    const QString last = code.mid(from, end - from).trimmed();
    if (!last.isEmpty() || !args.isEmpty())
        args << last;
    return args;
}

int lineOf(const QString &code, qsizetype at)
{
    return int(code.left(at).count(QLatin1Char('\n'))) + 1;
}

} // namespace

// The checker: fed source files (name and text), it lists every place that breaks one of the two rules as
// "file:line: what".
class LifetimeRules
{
public:
    void add(const QString &name, const QString &text) { m_files.append({name, codeOnly(text)}); }

    QStringList problems()
    {
        learnWaits();
        QStringList found;
        for (const File &f : std::as_const(m_files)) {
            checkAwaits(f, found);
            checkWaits(f, found);
            checkOwnTokens(f, found);
        }
        return found;
    }

private:
    struct File
    {
        QString name;
        QString code;
    };
    // A coroutine with a token: how many arguments a call gives it, and where its first token goes.
    struct Wait
    {
        int minArgs = 0;
        int maxArgs = 0;
        int tokenAt = -1; // -1: this overload takes no token
    };

    void learnWaits()
    {
        m_waits.clear();
        m_tokenNames.clear();
        // The primitives (WakeUp is a class: its constructor has no QCoro::Task in front of it).
        m_waits[QStringLiteral("WakeUp")] << Wait{2, 4, 2};
        static const QRegularExpression declared(
            QStringLiteral(R"(QCoro::Task<[^;{}()]*?>\s+(?:\w+::)*(\w+)\s*\()"));
        static const QRegularExpression tokenName(QStringLiteral(R"(\bStopToken\s*&?\s*(\w+))"));
        for (const File &f : std::as_const(m_files)) {
            for (auto it = declared.globalMatch(f.code); it.hasNext();) {
                const auto m = it.next();
                const QStringList params = arguments(f.code, m.capturedEnd() - 1);
                Wait w;
                w.maxArgs = int(params.size());
                w.minArgs = 0;
                for (int i = 0; i < params.size(); ++i) {
                    const QString left = params[i].section(QLatin1Char('='), 0, 0);
                    if (!params[i].contains(QLatin1Char('=')))
                        w.minArgs = i + 1;
                    if (w.tokenAt < 0 && QRegularExpression(QStringLiteral(R"(\bStopToken\b)")).match(left).hasMatch())
                        w.tokenAt = i;
                }
                m_waits[m.captured(1)] << w;
            }
            for (auto it = tokenName.globalMatch(f.code); it.hasNext();)
                m_tokenNames.insert(it.next().captured(1));
        }
    }

    bool isToken(const QString &argument) const
    {
        static const QRegularExpression accessor(QStringLiteral(R"(\w*[Tt]oken\s*\(\s*\)$)"));
        static const QRegularExpression name(QStringLiteral(R"(^(?:[\w.>-]*[.>])?(\w+)$)"));
        const QString a = QString(argument).remove(QRegularExpression(QStringLiteral(R"(\s)")));
        if (a.isEmpty() || a == QLatin1String("{}") || a.startsWith(QLatin1String("StopToken"))
            || a.startsWith(QLatin1String("vc::StopToken")))
            return false;
        // A choice between tokens: each side must be one.
        if (collapsed(a).contains(QLatin1Char('?'))) {
            const QString sides = a.section(QLatin1Char('?'), 1);
            return isToken(sides.section(QLatin1Char(':'), 0, 0)) && isToken(sides.section(QLatin1Char(':'), 1));
        }
        if (accessor.match(a).hasMatch())
            return true;
        const auto m = name.match(a);
        return m.hasMatch() && m_tokenNames.contains(m.captured(1));
    }

    // The innermost bracket still open at `at` (a null QChar at file level).
    static QChar enclosing(const QString &code, qsizetype at)
    {
        int depth = 0;
        for (qsizetype i = at - 1; i >= 0; --i) {
            if (closing(code[i]))
                ++depth;
            else if (opening(code[i]) && depth-- == 0)
                return code[i];
        }
        return QChar();
    }

    // Start of the statement that position `at` is in (after the last ";", "{" or "}" at its level).
    static qsizetype statementStart(const QString &code, qsizetype at)
    {
        int depth = 0;
        for (qsizetype i = at - 1; i >= 0; --i) {
            const QChar c = code[i];
            if (closing(c)) {
                if (c == QLatin1Char('}') && depth == 0)
                    return i + 1;
                ++depth;
            } else if (opening(c)) {
                if (depth == 0)
                    return i + 1;
                --depth;
            } else if (c == QLatin1Char(';') && depth == 0) {
                return i + 1;
            }
        }
        return 0;
    }

    // Rule 3.
    static void checkOwnTokens(const File &f, QStringList &found)
    {
        static const QRegularExpression selfPointer(
            QStringLiteral(R"(\bQPointer\b(?:\s*<[^;{}]*?>)?\s*(?:\w+\s*)?(?:\(|\{|=)\s*this\b)"));
        for (auto it = selfPointer.globalMatch(f.code); it.hasNext();)
            found << QStringLiteral("%1:%2: a QPointer to the object itself; ask the owner's scope instead")
                         .arg(f.name)
                         .arg(lineOf(f.code, it.next().capturedStart()));

        // A member copied into a lambda's captures, then compared with the member again.
        static const QRegularExpression capture(QStringLiteral(R"([\[,]\s*(\w+)\s*=\s*(m_\w+)\s*(?=[,\]]))"));
        QSet<QString> reported;
        for (auto it = capture.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString copy = QRegularExpression::escape(m.captured(1));
            const QString member = QRegularExpression::escape(m.captured(2));
            const QRegularExpression compared(QStringLiteral(R"(\b%1\s*[!=]=\s*%2\b|\b%2\s*[!=]=\s*%1\b)")
                                                  .arg(copy, member));
            const QRegularExpressionMatch c = compared.match(f.code);
            if (c.hasMatch() && !reported.contains(m.captured(2))) {
                reported.insert(m.captured(2));
                found << QStringLiteral("%1:%2: %3 is a generation counter; capture an OpScope's token instead")
                             .arg(f.name)
                             .arg(lineOf(f.code, c.capturedStart()))
                             .arg(m.captured(2));
            }
        }

        // After an OpScope member, up to the end of its class, only more OpScopes.
        static const QRegularExpression scopeMember(QStringLiteral(R"((?:^|\n)[ \t]*(?:vc::)?OpScope[ \t]+m_\w+[ \t]*;)"));
        static const QRegularExpression member(
            QStringLiteral(R"((?:^|\n)[ \t]*(?:(?:static|mutable|const|inline)\s+)*[\w:]+[\w:<>,*&\s]*?\s[*&]?(m_\w+)\s*(?:=[^;]*|\{[^;]*\})?;)"));
        for (auto it = scopeMember.globalMatch(f.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype end = f.code.indexOf(QLatin1String("\n};"), m.capturedEnd());
            const QString rest = f.code.mid(m.capturedEnd(), end < 0 ? -1 : end - m.capturedEnd());
            for (auto later = member.globalMatch(rest); later.hasNext();) {
                const QRegularExpressionMatch l = later.next();
                if (l.captured(0).contains(QLatin1String("OpScope")) || l.captured(0).contains(QLatin1String("static")))
                    continue;
                found << QStringLiteral("%1:%2: %3 comes after an OpScope; the scope is the last member")
                             .arg(f.name)
                             .arg(lineOf(f.code, m.capturedEnd() + l.capturedStart(1)))
                             .arg(l.captured(1));
            }
        }
    }

    // Rule 1.
    void checkAwaits(const File &f, QStringList &found) const
    {
        static const QRegularExpression await(QStringLiteral(R"(\bco_await\b)"));
        // What may stand in front of a statement: control heads, labels.
        static const QRegularExpression head(
            QStringLiteral(R"(^\s*(?:(?:if|while|for|switch)\s*(?:constexpr\s*)?\(\)|else\b|do\b))"
                           R"(|^\s*(?:case\b[^:]*|default\s*):(?!:))"));
        // What may stand between them and the co_await: nothing, co_return, or the left side of a plain "=".
        static const QRegularExpression lead(
            QStringLiteral(R"(^\s*(?:co_return\s*|[^=?!|]*[^=!<>+\-*/%&|^\s]\s*=\s*)?$)"));
        const QString &code = f.code;
        for (auto it = await.globalMatch(code); it.hasNext();) {
            const auto m = it.next();
            const qsizetype at = m.capturedStart();
            const QString where = QStringLiteral("%1:%2: ").arg(f.name).arg(lineOf(code, at));
            const QChar open = enclosing(code, at);
            if (open == QLatin1Char('(') || open == QLatin1Char('[')) {
                found << where + QStringLiteral("co_await inside parentheses (a condition or an argument)");
                continue;
            }
            const qsizetype start = statementStart(code, at);
            QString prefix = collapsed(code.mid(start, at - start));
            for (QRegularExpressionMatch h; (h = head.match(prefix)).hasMatch();)
                prefix = prefix.mid(h.capturedEnd());
            if (!lead.match(prefix).hasMatch()) {
                found << where + QStringLiteral("co_await inside an expression (%1...)").arg(prefix.simplified());
                continue;
            }
            // The awaited operand: names, member access, calls; then the statement must end.
            qsizetype i = m.capturedEnd();
            for (;;) {
                while (i < code.size() && code[i].isSpace())
                    ++i;
                if (i < code.size() && (isWordChar(code[i]) || code[i] == QLatin1Char('.')))
                    ++i;
                else if (code.mid(i, 2) == QLatin1String("::") || code.mid(i, 2) == QLatin1String("->"))
                    i += 2;
                else if (i < code.size() && opening(code[i]))
                    i = groupEnd(code, i);
                else if (const qsizetype end = templateArgumentsEnd(code, i); end > i)
                    i = end;
                else
                    break;
            }
            if (i >= code.size() || code[i] != QLatin1Char(';'))
                found << where
                             + QStringLiteral("co_await inside an expression (...%1)")
                                   .arg(code.mid(i, 12).simplified());
        }
    }

    // Rule 2.
    void checkWaits(const File &f, QStringList &found) const
    {
        static const QRegularExpression call(QStringLiteral(R"(\b(\w+)\s*\()"));
        static const QRegularExpression declarationFront(
            QStringLiteral(R"((?:>|\b(?!return\b|co_return\b|co_await\b|else\b|case\b)[A-Za-z_]\w*\b)\s*(?:\w+::)*$)"));
        static const QRegularExpression foreign(QStringLiteral(R"(\b(?:QCoro|QTest|std)::$)"));

        const QString &code = f.code;
        for (auto it = call.globalMatch(code); it.hasNext();) {
            const auto m = it.next();
            const QString name = m.captured(1);
            const qsizetype nameAt = m.capturedStart(1);
            const QString before = code.mid(qMax<qsizetype>(0, nameAt - 80), qMin<qsizetype>(nameAt, 80));
            QList<Wait> overloads;
            if (name == QLatin1String("yield") && before.endsWith(QLatin1String("WakeUp::")))
                overloads << Wait{0, 2, 0};
            else if (name == QLatin1String("yieldOnce"))
                overloads << Wait{0, 2, 0};
            else if (name == QLatin1String("waitUntil") || name == QLatin1String("waitFor"))
                overloads << Wait{3, 5, 3};
            else if (name == QLatin1String("sleepFor"))
                overloads << Wait{1, 3, 1};
            else
                overloads = m_waits.value(name);
            if (overloads.isEmpty() || foreign.match(before).hasMatch())
                continue;
            // A declaration or definition, not a call: a type stands in front of the name.
            if (declarationFront.match(before).hasMatch())
                continue;
            const qsizetype paren = m.capturedEnd() - 1;
            const QStringList args = arguments(code, paren);
            const int count = int(args.size());
            bool matched = false, ok = false;
            for (const Wait &w : std::as_const(overloads)) {
                if (count < w.minArgs || count > w.maxArgs)
                    continue;
                matched = true;
                if (w.tokenAt < 0 || (count > w.tokenAt && isToken(args[w.tokenAt])))
                    ok = true;
            }
            if (!matched || ok)
                continue;
            // Only a call that is awaited, kept in a task to be awaited, or handed on by co_return waits: one
            // whose result is thrown away is not waited for, and a plain function of the same name (a file's
            // open(), a command table's run()) is not a wait. A plain return is left out for that reason too:
            // what forwards a wait (LinkSession's commands) is itself a coroutine its callers give a token.
            const qsizetype start = statementStart(code, nameAt);
            const QString front = collapsed(code.mid(start, nameAt - start));
            static const QRegularExpression waited(QStringLiteral(
                R"((?:\bco_await|^\s*(?:const\s+)?(?:auto|QCoro::Task<[^=]*>)\s+\w+\s*=|^\s*co_return))"
                R"((?:[\w.:*\s]|->|\(\))*$)"));
            if (!waited.match(front).hasMatch())
                continue;
            found << QStringLiteral("%1:%2: %3() waits without a stop token")
                         .arg(f.name)
                         .arg(lineOf(code, nameAt))
                         .arg(name);
        }
    }

    QList<File> m_files;
    QHash<QString, QList<Wait>> m_waits;
    QSet<QString> m_tokenNames;
};

class TestLifetime : public QObject
{
    Q_OBJECT

    // The sources of the program and its tools as they are.
    static void addTree(LifetimeRules &rules)
    {
        const QDir root(QStringLiteral(VELOCON_SOURCE_DIR));
        for (const char *folder : {"src", "tools"}) {
            QDirIterator it(root.filePath(QLatin1String(folder)), {"*.h", "*.cpp"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                rules.add(root.relativeFilePath(file.fileName()), QString::fromLatin1(file.readAll()));
            }
        }
    }

    // What the planted cases stand on: a few declarations as the tree has them.
    static constexpr char kDeclarations[] = R"(
class StopToken;
QCoro::Task<bool> sleepFor(qint64 ms, StopToken stop, StopToken stop2 = {});
class Link {
    QCoro::Task<bool> WriteAndCheckTimeout(QString frame, StopToken stop = {});
    QCoro::Task<void> run(int first);
};
)";

private Q_SLOTS:
    void theTreeKeepsTheRules()
    {
        LifetimeRules rules;
        addTree(rules);
        if (QTest::currentTestFailed())
            return;
        const QStringList problems = rules.problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The check itself: each planted line is caught, and the forms the rules allow pass.
    void plantedCases_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("caught");

        QTest::newRow("if condition") << "if (co_await sleepFor(1, stop))\n    return;" << true;
        QTest::newRow("negated while condition") << "while (!co_await sleepFor(1, stop)) {}" << true;
        QTest::newRow("switch condition") << "switch (co_await pick(stop)) {}" << true;
        QTest::newRow("if with an initialiser") << "if (const bool b = co_await sleepFor(1, stop); b) {}" << true;
        QTest::newRow("right of &&") << "const bool b = ready && co_await sleepFor(1, stop);" << true;
        QTest::newRow("left of ||") << "const bool b = co_await sleepFor(1, stop) || late;" << true;
        QTest::newRow("negated") << "const bool b = !co_await sleepFor(1, stop);" << true;
        QTest::newRow("ternary branch") << "const int v = ready ? co_await count(stop) : 0;" << true;
        QTest::newRow("ternary condition") << "const int v = co_await sleepFor(1, stop) ? 1 : 0;" << true;
        QTest::newRow("compared") << "const bool b = co_await count(stop) == 3;" << true;
        QTest::newRow("compared with <") << "const bool b = co_await count(stop) < limit;" << true;
        QTest::newRow("template call compared") << "const bool b = co_await ask<int>(job, stop) < 3;" << true;
        QTest::newRow("an argument") << "use(co_await count(stop));" << true;
        QTest::newRow("for condition") << "for (int i = 0; co_await sleepFor(1, stop); ++i) {}" << true;
        QTest::newRow("sleep without a token") << "const bool b = co_await sleepFor(100);" << true;
        QTest::newRow("sleep with the empty token") << "const bool b = co_await sleepFor(100, {});" << true;
        QTest::newRow("sleep with a made token") << "const bool b = co_await sleepFor(100, StopToken());" << true;
        QTest::newRow("wake-up without a token") << "const bool s = co_await WakeUp(deadline, &n);" << true;
        QTest::newRow("yield without a token") << "const bool s = co_await WakeUp::yield();" << true;
        QTest::newRow("wait kept in a task") << "auto t = waitFor(cond, 100, &n);\nco_await t;" << true;
        QTest::newRow("declared coroutine, default token")
            << "const bool ok = co_await m_link.WriteAndCheckTimeout(frame);" << true;
        QTest::newRow("a choice with the empty token") << "co_await sleepFor(1, ready ? StopToken() : m_scope.token());"
                                                       << true;
        QTest::newRow("declared coroutine, not a token")
            << "const bool ok = co_await m_link.WriteAndCheckTimeout(frame, frame);" << true;

        QTest::newRow("statement") << "co_await sleepFor(1, stop);" << false;
        QTest::newRow("initialised") << "const bool b = co_await sleepFor(1, stop);" << false;
        QTest::newRow("assigned") << "*out = co_await count(stop);" << false;
        QTest::newRow("returned") << "co_return co_await sleepFor(1, stop, alive);" << false;
        QTest::newRow("returned from a template call") << "co_return co_await ask<QList<int>>(job, stop);" << false;
        QTest::newRow("after an if") << "if (ready)\n    co_await sleepFor(1, m_scope.token());" << false;
        QTest::newRow("after else") << "else co_await sleepFor(1, stop);" << false;
        QTest::newRow("a choice of tokens") << "co_await sleepFor(1, ready ? stop : m_scope.token());" << false;
        QTest::newRow("kept in a task") << "auto t = waitFor([] { return a, b; }, 100, &n, stop);\nco_await t;"
                                        << false;
        QTest::newRow("a coroutine without a token") << "co_await run(3);" << false;
        QTest::newRow("thrown away") << "m_link.WriteAndCheckTimeout(frame);" << false;
        QTest::newRow("comment and text") << "// if (co_await sleepFor(1))\nlog(\"if (co_await x)\");" << false;
    }

    // Rule 3 on whole planted files: each case's file holds one break, or none.
    void plantedOwnership_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("caught"); // what the one problem names; empty: no problem

        QTest::newRow("QPointer to self") << "void A::f()\n{\n    QPointer<A> self(this);\n}\n"
                                          << "a QPointer to the object itself";
        QTest::newRow("QPointer to self, assigned") << "void A::f()\n{\n    QPointer self = this;\n}\n"
                                                    << "a QPointer to the object itself";
        QTest::newRow("QPointer to self in a capture")
            << "void A::f()\n{\n    post([guard = QPointer<A>(this)] { });\n}\n" << "a QPointer to the object itself";
        QTest::newRow("QPointer to another object")
            << "void A::f()\n{\n    QPointer<QWidget> w(parent);\n    QPointer<B> b = m_b;\n}\n" << "";
        QTest::newRow("generation counter")
            << "void A::f()\n{\n    post(this, [this, opening = m_opening] {\n        if (opening == m_opening) go();\n    });\n}\n"
            << "m_opening is a generation counter";
        QTest::newRow("generation counter compared elsewhere")
            << "void A::f()\n{\n    post([o = m_owner, n = m_generation] { o->done(n); });\n}\n"
               "void A::done(int n)\n{\n    if (n != m_generation) return;\n}\n"
            << "m_generation is a generation counter";
        QTest::newRow("generation counter compared the other way")
            << "void A::f()\n{\n    post([run = m_run] { if (m_run != run) return; });\n}\n"
            << "m_run is a generation counter";
        QTest::newRow("a copied member, not compared")
            << "void A::f()\n{\n    post([w = m_worker, path] { w->open(path); });\n}\n" << "";
        QTest::newRow("scope not last") << "class A\n{\n    OpScope m_scope;\n    int m_count = 0;\n};\n"
                                        << "m_count comes after an OpScope";
        QTest::newRow("scope not last, a pointer") << "class A\n{\n    OpScope m_scope;\n    QTimer *m_timer = nullptr;\n};\n"
                                                   << "m_timer comes after an OpScope";
        QTest::newRow("scopes last") << "class A\n{\n    int m_count = 0;\n    OpScope m_run; // a run\n    OpScope m_scope;\n};\n"
                                     << "";
        QTest::newRow("scope last, methods after")
            << "class A\n{\n    OpScope m_scope;\n\npublic:\n    void go(int m_x);\n};\nint m_other = 0;\n" << "";
    }

    void plantedOwnership()
    {
        QFETCH(QString, code);
        QFETCH(QString, caught);
        LifetimeRules rules;
        rules.add(QStringLiteral("planted.cpp"), code);
        const QStringList problems = rules.problems();
        if (caught.isEmpty()) {
            QCOMPARE(problems, QStringList());
        } else {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().contains(caught), qPrintable(problems.first()));
        }
    }

    void plantedCases()
    {
        QFETCH(QString, body);
        QFETCH(bool, caught);
        LifetimeRules rules;
        rules.add(QStringLiteral("declarations.h"), QLatin1String(kDeclarations));
        rules.add(QStringLiteral("planted.cpp"),
                  QStringLiteral("QCoro::Task<void> Station::go(StopToken stop, StopToken alive)\n{\n%1\n}\n")
                      .arg(body));
        const QStringList problems = rules.problems();
        if (caught) {
            QCOMPARE(problems.size(), 1);
            QVERIFY2(problems.first().startsWith(QLatin1String("planted.cpp:3")), qPrintable(problems.first()));
        } else {
            QCOMPARE(problems, QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestLifetime)
#include "tst_lifetime.moc"
