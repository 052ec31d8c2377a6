/*
 * Shows Qt's own built-in strings in the chosen language through a child QTranslator that loads
 * Qt's qtbase translations from Qt's translation folder. setLanguage loads that file, or skips it
 * for English, and then sends a LanguageChange event so windows already open translate again.
 * translate forwards each lookup to the child only after a successful load, and it always renames
 * the Meta shortcut word to "Super".
 */
#include "CamQtWords.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>

CamQtWords::CamQtWords(QObject *parent)
    : QTranslator(parent)
    , m_qt(new QTranslator(this))
{
}

CamQtWords::~CamQtWords() = default;

bool CamQtWords::setLanguage(ZunoLanguage language)
{
    const bool english = language == ZunoLanguage::en;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Loading with a locale tries names built from the "qtbase" prefix, the "_" separator and the
    // locale's languages inside the folder. English never loads and leaves m_qtLoaded false, so
    // nothing from an earlier language is used.
    m_qtLoaded = !english
        && m_qt->load(QLocale(rawValue(language)), QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (!m_qtLoaded && !english)
        qWarning().noquote() << QStringLiteral(
            "No Qt translation for \"%1\" in %2: Qt's dialogs stay English")
                                    .arg(rawValue(language), folder);
    // What is already on screen (an open file dialog) changes with the language, as installing would.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        QEvent changed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(application, &changed);
    }
    return english || m_qtLoaded;
}

QString CamQtWords::translate(
    const char *context, const char *sourceText, const char *disambiguation, int n) const
{
    // This check runs before m_qtLoaded is tested, so it applies in English as well.
    if (qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Meta") == 0)
        return QStringLiteral("Super");
    // An empty string means no translation here, so Qt keeps the English source text.
    return m_qtLoaded ? m_qt->translate(context, sourceText, disambiguation, n) : QString();
}
