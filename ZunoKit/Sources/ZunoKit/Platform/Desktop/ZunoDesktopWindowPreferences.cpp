/*
 * Reads the desktop's title-bar button layout and double-click action once per process. When
 * XDG_CURRENT_DESKTOP mentions KDE, they come from kwinrc, read through the file gate and parsed
 * as INI bytes; otherwise they come from the output of gsettings. Either reader keeps the
 * Preferences defaults (minimise, maximise and close on the right; toggle-maximize) when its
 * source is missing or fails. Parsed names and letters pass through build, which keeps each button
 * only once. The namespace functions return fields of that cached value.
 */
#include "ZunoDesktopWindowPreferences.h"

#include "ZunoFileGate.h"
#include "ZunoIniBytes.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace {

using Button = ZunoWindowButtonLayout::Button;

std::optional<Button> gnomeButton(const QString &name)
{
    // Trimmed so that "minimize, close" still matches; names like appmenu or spacer give nothing
    // and are skipped by the caller.
    const QString n = name.trimmed();
    if (n == QLatin1String("close"))
        return Button::close;
    if (n == QLatin1String("minimize"))
        return Button::minimize;
    if (n == QLatin1String("maximize"))
        return Button::maximize;
    return std::nullopt;
}

std::optional<Button> kdeButton(QChar letter)
{
    switch (letter.unicode()) {
    case 'X':
        return Button::close;
    case 'I':
        return Button::minimize;
    case 'A':
        return Button::maximize;
    default:
        return std::nullopt;
    }
}

// A button named twice stays where it was first named.
ZunoWindowButtonLayout build(const std::vector<Button> &left, const std::vector<Button> &right)
{
    ZunoWindowButtonLayout layout;
    // The default right side already holds three buttons; without clearing, a parsed layout would
    // be added after them.
    layout.left.clear();
    layout.right.clear();
    // Searches both sides, so a button already on the left is not added on the right. Example:
    // left [close], right [minimize, close] gives left [close], right [minimize].
    auto placed = [&layout](Button b) {
        for (const auto *side : { &layout.left, &layout.right }) {
            if (std::find(side->begin(), side->end(), b) != side->end())
                return true;
        }
        return false;
    };
    for (Button b : left) {
        if (!placed(b))
            layout.left.push_back(b);
    }
    for (Button b : right) {
        if (!placed(b))
            layout.right.push_back(b);
    }
    return layout;
}

struct Preferences {
    ZunoWindowButtonLayout layout;
    QString doubleClick = QString::fromLatin1(ZunoDesktopWindowPreferences::kDefaultDoubleClickAction);
};

QString unquoted(QString value)
{
    value = value.trimmed();
    // Strips one pair of single quotes around a gsettings string value, for example
    // 'appmenu:close'.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// KDE's own kwinrc, read through the gate: QSettings would open it itself and wait for ever on a
// FIFO put in its place.
Preferences readKwinrc(const QString &path)
{
    Preferences result;
    constexpr qint64 kMaxKwinrcBytes = 1024 * 1024;
    const ZunoFileRead file = ZunoFileGate::read(path, kMaxKwinrcBytes);
    // A file that cannot be read leaves no map, so the defaults are returned.
    const std::optional<QVariantMap> kwin
        = file ? std::optional(ZunoIniBytes::read(file.bytes)) : std::nullopt;
    if (!kwin)
        return result;
    // KDE's defaults "MS" and "HIAX" hold only I, A and X as buttons: left empty, right [minimize,
    // maximize, close].
    result.layout = ZunoWindowButtonLayout::fromKde(
        kwin->value(QStringLiteral("org.kde.kdecoration2/ButtonsOnLeft"), QStringLiteral("MS")).toString(),
        kwin->value(QStringLiteral("org.kde.kdecoration2/ButtonsOnRight"), QStringLiteral("HIAX"))
            .toString());
    // Any other command, or none, keeps toggle-maximize.
    const QString command = kwin->value(QStringLiteral("Windows/TitlebarDoubleClickCommand")).toString();
    if (command == QLatin1String("Minimize"))
        result.doubleClick = QStringLiteral("minimize");
    else if (command == QLatin1String("Nothing"))
        result.doubleClick = QStringLiteral("none");
    return result;
}

Preferences readKde()
{
    const QString path
        = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kwinrc"));
    // An empty path means no kwinrc in any config folder: defaults.
    return path.isEmpty() ? Preferences() : readKwinrc(path);
}

Preferences readGnome()
{
    Preferences result;
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return result;
    QProcess process;
    process.start(gsettings,
        { QStringLiteral("list-recursively"), QStringLiteral("org.gnome.desktop.wm.preferences") });
    // gsettings gets one second. On timeout or failure it is killed and briefly waited for, then
    // the defaults are kept.
    if (!process.waitForFinished(1000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(200);
        return result;
    }
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Each line reads "schema key value"; a value may hold spaces, so everything from the
        // third part on is rejoined. Example: "org.gnome.desktop.wm.preferences button-layout
        // 'appmenu:close'" gives the value "appmenu:close".
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 3)
            continue;
        const QString value = unquoted(parts.mid(2).join(QLatin1Char(' ')));
        if (parts[1] == QLatin1String("button-layout"))
            result.layout = ZunoWindowButtonLayout::fromGnome(value);
        else if (parts[1] == QLatin1String("action-double-click-titlebar") && !value.isEmpty())
            result.doubleClick = value;
    }
    return result;
}

const Preferences &preferences()
{
    // Computed on the first call only; later calls return the same object.
    static const Preferences prefs = [] {
        // Case-insensitive substring match, so values such as "kde" or a list that includes KDE
        // both choose kwinrc.
        if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive))
            return readKde();
        return readGnome();
    }();
    return prefs;
}

} // namespace

ZunoWindowButtonLayout ZunoWindowButtonLayout::fromGnome(const QString &layout)
{
    // Without a colon, every name goes to the right: "close,minimize" gives left empty, right
    // [close, minimize]; ":" gives both sides empty.
    const int colon = layout.indexOf(QLatin1Char(':'));
    const QString leftText = colon < 0 ? QString() : layout.left(colon);
    const QString rightText = colon < 0 ? layout : layout.mid(colon + 1);
    auto buttons = [](const QString &text) {
        std::vector<Button> list;
        for (const QString &name : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (const auto b = gnomeButton(name))
                list.push_back(*b);
        }
        return list;
    };
    return build(buttons(leftText), buttons(rightText));
}

ZunoWindowButtonLayout ZunoWindowButtonLayout::fromKwinrc(const QString &path)
{
    // Only the layout is taken; the double-click action read from the same file is dropped.
    return readKwinrc(path).layout;
}

ZunoWindowButtonLayout ZunoWindowButtonLayout::fromKde(const QString &left, const QString &right)
{
    auto buttons = [](const QString &text) {
        std::vector<Button> list;
        for (QChar letter : text) {
            if (const auto b = kdeButton(letter))
                list.push_back(*b);
        }
        return list;
    };
    return build(buttons(left), buttons(right));
}

namespace ZunoDesktopWindowPreferences {

ZunoWindowButtonLayout buttonLayout()
{
    // Both getters share the one cached read, so the layout and the action always come from the
    // same source.
    return preferences().layout;
}

QString doubleClickAction()
{
    return preferences().doubleClick;
}

} // namespace ZunoDesktopWindowPreferences
