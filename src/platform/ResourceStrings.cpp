/*
 * Finds a message by id in the built-in sorted table and translates it through a QTranslator, with
 * the English text as the key and the decimal id as disambiguation. One installed module is shared
 * through g_module under g_moduleMutex; rs() reaches it through QCoreApplication, while
 * rsOfActiveModule asks it directly. rsFromModule and rsOwnFromModule open a module of their own
 * for one lookup and leave the installed one alone. writeTsTemplate writes the same context, text
 * and id that the lookups use, so translations made from it can be found.
 */
#include "ResourceStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Part of the lookup key in every module file. With another value here, existing modules would no
// longer match and rs() would fall back to English.
constexpr char kContext[] = "Quor";

// Binary search, so kTable must stay in ascending order of id. lower_bound stops at the first id
// not below the wanted one: with ids 10 and 20, a search for 15 lands on 20, and the equality test
// turns that into null.
const quor::rstable::Entry *findEntry(int id)
{
    const auto *begin = quor::rstable::kTable;
    const auto *end = begin + quor::rstable::kTableSize;
    const auto *it = std::lower_bound(begin, end, id,
                                      [](const quor::rstable::Entry &e, int v) { return e.id < v; });
    return it != end && it->id == id ? it : nullptr;
}

// The installed module. The translator reads from its own copy of the file, so a module that
// is replaced or truncated on disk while the program runs cannot pull the data away under it.
struct LanguageModule {
    // QTranslator does not copy a buffer it loads from, so these bytes must stay unchanged while
    // the translator is in use. Declared before the translator, they are also destroyed after it.
    QByteArray data;
    QTranslator translator;
    QString path;
};

std::mutex g_moduleMutex;
std::unique_ptr<LanguageModule> g_module;

QString xmlEscaped(const QString &s)
{
    QString r;
    r.reserve(s.size() + s.size() / 8);
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '&': r += QLatin1String("&amp;"); break;
        case '<': r += QLatin1String("&lt;"); break;
        case '>': r += QLatin1String("&gt;"); break;
        case '"': r += QLatin1String("&quot;"); break;
        case '\'': r += QLatin1String("&apos;"); break;
        // A raw CR would be read back as LF by any XML reader; the reference keeps it.
        case '\r': r += QLatin1String("&#13;"); break;
        default:
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
                r += QStringLiteral("&#%1;").arg(c.unicode());
            else
                r += c;
        }
    }
    return r;
}

} // namespace

QString rsEnglish(int id)
{
    const auto *e = findEntry(id);
    return e ? QString::fromUtf8(e->text) : QString();
}

QString rs(int id)
{
    const auto *e = findEntry(id);
    if (!e)
        return {};
    // The id tells apart messages that share their English text.
    const QByteArray disambiguation = QByteArray::number(id);
    // Without a matching translation translate() returns the source text, which is the English
    // fallback.
    return QCoreApplication::translate(kContext, e->text, disambiguation.constData());
}

bool rsExists(int id) { return findEntry(id) != nullptr; }

QList<int> rsIds()
{
    QList<int> ids;
    ids.reserve(qsizetype(quor::rstable::kTableSize));
    for (std::size_t i = 0; i < quor::rstable::kTableSize; ++i)
        ids.append(quor::rstable::kTable[i].id);
    return ids;
}

namespace {

// Reads a module file into the module's own buffer and opens the translator on it.
bool openModule(const QString &qmPath, LanguageModule &module)
{
    // Language files are looked up by the caller in known folders; a relative name would be
    // resolved against the current directory, which is never a source of program files.
    if (qmPath.isEmpty() || QDir::isRelativePath(qmPath))
        return false;
    QFile f(qmPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    module.data = f.readAll();
    module.path = QFileInfo(qmPath).absoluteFilePath();
    return !module.data.isEmpty() &&
           module.translator.load(reinterpret_cast<const uchar *>(module.data.constData()),
                                  int(module.data.size()));
}

} // namespace

bool loadLanguageModule(const QString &qmPath)
{
    // The new module is opened in an object of its own, so a bad file is rejected before the
    // installed module is touched.
    auto module = std::make_unique<LanguageModule>();
    if (!openModule(qmPath, *module))
        return false;

    std::lock_guard lock(g_moduleMutex);
    // The new translator goes in before the old one comes out. Qt searches the latest installed
    // first, so it takes over at once and there is no moment without a module.
    if (!QCoreApplication::installTranslator(&module->translator))
        return false; // no application object yet
    if (g_module)
        QCoreApplication::removeTranslator(&g_module->translator);
    // This assignment destroys the earlier module, which is why its translator was removed from
    // the application first.
    g_module = std::move(module);
    return true;
}

QString rsFromModule(const QString &qmPath, int id)
{
    const auto *e = findEntry(id);
    if (!e)
        return {};
    // Never installed and gone on return, so the texts the rest of the program shows do not
    // change. The file is read again on each call.
    LanguageModule module;
    if (openModule(qmPath, module)) {
        const QString t = module.translator.translate(kContext, e->text,
                                                      QByteArray::number(id).constData());
        // An empty result means that the module lacks the message; the built-in text below then
        // stands in.
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(e->text);
}

QString rsOwnFromModule(const QString &qmPath, int id)
{
    const auto *e = findEntry(id);
    LanguageModule module;
    if (!e || !openModule(qmPath, module))
        return {};
    // No English fallback here: the caller needs the empty string to tell a missing message from a
    // translated one.
    return module.translator.translate(kContext, e->text, QByteArray::number(id).constData());
}

QString rsOfActiveModule(int id)
{
    const auto *e = findEntry(id);
    if (!e)
        return {};
    // Held until the translation is done, so that another thread cannot replace or unload the
    // module during the lookup.
    std::lock_guard lock(g_moduleMutex);
    if (!g_module)
        return QString::fromUtf8(e->text);
    return g_module->translator.translate(kContext, e->text, QByteArray::number(id).constData());
}

void unloadLanguageModule()
{
    std::lock_guard lock(g_moduleMutex);
    if (!g_module)
        return;
    // Detached from the application before reset() frees the translator and its buffer.
    QCoreApplication::removeTranslator(&g_module->translator);
    g_module.reset();
}

QString languageModulePath()
{
    std::lock_guard lock(g_moduleMutex);
    return g_module ? g_module->path : QString();
}

QStringList languageModuleDirs()
{
    QStringList dirs;
    // Cleaning the path before comparing lets different spellings of a folder count as one, and
    // the first keeps its place. From "/usr/bin" the share folder becomes
    // "/usr/share/quorviewer/translations"; if "/usr/share" is also a standard location, it is not
    // listed twice.
    auto add = [&dirs](const QString &d) {
        if (d.isEmpty() || QDir::isRelativePath(d))
            return;
        const QString clean = QDir::cleanPath(d);
        if (!dirs.contains(clean))
            dirs.append(clean);
    };
    const QString rel = QStringLiteral("quorviewer/translations");
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        add(exeDir);
        // An installed program lives in <prefix>/bin with its data in <prefix>/share.
        add(exeDir + QStringLiteral("/../share/") + rel);
    }
    for (const QString &d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(d + QLatin1Char('/') + rel);
    return dirs;
}

bool writeTsTemplate(const QString &path)
{
    QString out;
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<!DOCTYPE TS>\n"
                         "<TS version=\"2.1\" language=\"en\" sourcelanguage=\"en\">\n"
                         "<context>\n"
                         "    <name>");
    out += QLatin1String(kContext);
    out += QLatin1String("</name>\n");
    for (std::size_t i = 0; i < quor::rstable::kTableSize; ++i) {
        const auto &e = quor::rstable::kTable[i];
        out += QLatin1String("    <message>\n        <source>");
        out += xmlEscaped(QString::fromUtf8(e.text));
        // Qt Linguist's comment element becomes the disambiguation in the .qm file, so it must
        // hold the same decimal id that rs() passes.
        out += QLatin1String("</source>\n        <comment>");
        out += QString::number(e.id);
        out += QLatin1String("</comment>\n        <translation type=\"unfinished\"></translation>\n"
                             "    </message>\n");
    }
    out += QLatin1String("</context>\n</TS>\n");

    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = out.toUtf8();
    // Returning without commit() discards the temporary file, so a short write leaves an existing
    // template untouched.
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}
