// Renders the virtual-memory pill and gauge card for a set of named summaries, in English and Turkish,
// with and without the RAM application's action group, on the studio's ground.

#include "ZunoActivityIndicator.h"
#include "ZunoBoundedJson.h"
#include "ZunoFonts.h"
#include "ZunoGlassTokens.h"
#include "ZunoGroundBackground.h"
#include "ZunoLanguage.h"
#include "ZunoOffloadProgressBanner.h"
#include "ZunoSuiteApp.h"
#include "ZunoSuiteQuickActionsStrip.h"
#include "ZunoToolCommandLine.h"
#include "ZunoVirtualMemoryGaugeCard.h"
#include "ZunoVirtualMemoryHeaderPill.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Ground palette painted behind every page by compose().
constexpr ZunoProductPalette kGround = ZunoProductPalette::deepCoral;
// Accent colour handed to each gauge card.
const QColor kAccent(0xFF, 0x8A, 0x65);
// Page margin on all sides, in logical pixels.
constexpr int kMargin = 28;
// Space between images in a row and after each row.
constexpr int kGap = 24;

// Base for every summary here, with byte sizes, counts and lists at zero or empty and pressure
// "normal". The named cases change only the fields they set, and summaryFromFile() fills its
// values over this base.
ZunoVirtualMemorySummary zero()
{
    return ZunoVirtualMemorySummary(
        0, 0, 0, 0, 0, 0, true, "normal", false, 0, 0, 0, {}, 0, 0, 0, {}, 0, 0, {}, 0, {}, 0);
}

struct NamedSummary {
    QString name;
    ZunoVirtualMemorySummary summary;
};

// Order matters: main() picks entries 0 ("Nothing active") and 2 (the warning case) by index for
// its extra sections, so inserting before them changes what those sections show.
std::vector<NamedSummary> namedSummaries()
{
    ZunoVirtualMemorySummary idle = zero();
    idle.physicalTotalBytes = 17'179'869'184;
    idle.physicalUsedBytes = 8'100'000'000;

    // Each case starts from a copy of idle, so it shares idle's physical figures unless it sets
    // its own.
    ZunoVirtualMemorySummary swapOnly = idle;
    swapOnly.swapTotalBytes = 2'147'483'648;

    ZunoVirtualMemorySummary poolWarning = idle;
    poolWarning.physicalUsedBytes = 14'900'000'000;
    poolWarning.pressureLevel = "warning";
    poolWarning.isZunoRAMRunning = true;
    poolWarning.swapTotalBytes = 4'294'967'296;
    poolWarning.swapUsedBytes = 1'000'000'000;
    poolWarning.swapFileCount = 2;
    poolWarning.activeDiskPoolCount = 1;
    poolWarning.diskPoolVirtualBytes = 10'000'000'000;
    poolWarning.diskPoolActualDiskBytes = 3'200'000'000;
    poolWarning.diskPoolNames = { "pool-main" };
    poolWarning.mountedSparseDiskCount = 1;
    poolWarning.sparseDiskVirtualBytes = 50'000'000'000;
    poolWarning.sparseDiskActualBytes = 2'000'000'000;
    poolWarning.sparseDiskNames = { "Pool-A" };

    ZunoVirtualMemorySummary critical = idle;
    critical.physicalUsedBytes = 16'800'000'000;
    critical.pressureLevel = "critical";
    critical.swapTotalBytes = 2'147'483'648;
    critical.swapUsedBytes = 1'900'000'000;
    critical.swapEncrypted = false;

    ZunoVirtualMemorySummary frozen = idle;
    frozen.isZunoRAMRunning = true;
    frozen.frozenAppCount = 3;
    frozen.frozenPIDs = { 4101, 4102, 4103 };
    frozen.mountedRAMDiskCount = 2;
    frozen.ramDiskTotalBytes = 4'000'000'000;
    frozen.ramDiskNames = { "scratch", "build" };
    frozen.reclaimedFromFrozenBytes = 1'200'000'000;

    return { { "Nothing active", idle }, { "Swap only", swapOnly },
        { "Pool, virtual disk and swap under warning pressure (ZunoRAM running)", poolWarning },
        { "Critical pressure", critical },
        { "Frozen applications and RAM disks, reclaimed memory", frozen } };
}

// A summary from a JSON object whose keys are the field names; missing ones stay 0 / empty.
std::optional<ZunoVirtualMemorySummary> summaryFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto json = ZunoBoundedJson::parse(file.readAll());
    if (!json.is_object())
        return std::nullopt;
    ZunoVirtualMemorySummary s = zero();
    // Accepts any JSON number; get<qint64>() on a floating value such as 1.5 keeps only the whole
    // part.
    const auto number = [&](const char *key, qint64 &field) {
        if (json.contains(key) && json[key].is_number())
            field = json[key].get<qint64>();
    };
    const auto flag = [&](const char *key, bool &field) {
        if (json.contains(key) && json[key].is_boolean())
            field = json[key].get<bool>();
    };
    // Appends only string items, so ["a", 2, "b"] gives a and b; the list starts empty from
    // zero().
    const auto names = [&](const char *key, QStringList &field) {
        if (json.contains(key) && json[key].is_array())
            for (const auto &item : json[key])
                if (item.is_string())
                    field << QString::fromStdString(item.get<std::string>());
    };
    number("physicalTotalBytes", s.physicalTotalBytes);
    number("physicalUsedBytes", s.physicalUsedBytes);
    number("compressedBytes", s.compressedBytes);
    number("swapTotalBytes", s.swapTotalBytes);
    number("swapUsedBytes", s.swapUsedBytes);
    number("swapFileCount", s.swapFileCount);
    flag("swapEncrypted", s.swapEncrypted);
    if (json.contains("pressureLevel") && json["pressureLevel"].is_string())
        s.pressureLevel = QString::fromStdString(json["pressureLevel"].get<std::string>());
    flag("isZunoRAMRunning", s.isZunoRAMRunning);
    number("activeDiskPoolCount", s.activeDiskPoolCount);
    number("diskPoolVirtualBytes", s.diskPoolVirtualBytes);
    number("diskPoolActualDiskBytes", s.diskPoolActualDiskBytes);
    names("diskPoolNames", s.diskPoolNames);
    number("mountedSparseDiskCount", s.mountedSparseDiskCount);
    number("sparseDiskVirtualBytes", s.sparseDiskVirtualBytes);
    number("sparseDiskActualBytes", s.sparseDiskActualBytes);
    names("sparseDiskNames", s.sparseDiskNames);
    number("mountedRAMDiskCount", s.mountedRAMDiskCount);
    number("ramDiskTotalBytes", s.ramDiskTotalBytes);
    names("ramDiskNames", s.ramDiskNames);
    number("frozenAppCount", s.frozenAppCount);
    // Only integer items count, so a PID written as 4101.0 is skipped.
    if (json.contains("frozenPIDs") && json["frozenPIDs"].is_array())
        for (const auto &pid : json["frozenPIDs"])
            if (pid.is_number_integer())
                s.frozenPIDs << pid.get<qint32>();
    number("reclaimedFromFrozenBytes", s.reclaimedFromFrozenBytes);
    return s;
}

// A widget drawn without its window background (so the ground shows through), at its laid-out size.
QImage render(QWidget *widget, int width = 0)
{
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    if (width > 0) {
        const int height
            = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
        widget->resize(width, height);
    } else {
        widget->resize(widget->sizeHint());
    }
    // Lets queued layout and polish events run before the size is read and the widget is painted.
    QApplication::processEvents();
    // Twice the logical size with a device pixel ratio of 2, so a 620×300 widget gives a 1240×600
    // image that still measures 620×300 in deviceIndependentSize().
    QImage image(widget->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    // Only DrawChildren is passed, not DrawWindowBackground, so the transparent fill stays
    // wherever the widget paints nothing.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One captioned row on the page.
struct Section {
    QString caption;
    std::vector<QImage> images; // side by side
};

// Draws muted, semi-bold caption text on a transparent image at the same 2× scale. Two logical
// pixels are added to the text's advance so its last glyph is not cut.
QImage captionImage(const QString &text)
{
    const QFont font = ZunoFonts::style(ZunoTextStyle::caption, QFont::DemiBold);
    const QFontMetrics metrics(font);
    QImage image(QSize(metrics.horizontalAdvance(text) + 2, metrics.height()) * 2,
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(ZunoGlassTokens::textMuted());
    painter.drawText(
        QRect(0, 0, image.width() / 2, image.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// The pill over the card, for one language.
QImage pillAndCard(const ZunoVirtualMemorySummary &summary, ZunoLanguage language, int cardWidth)
{
    // The pill gets a callback that does nothing and the card no parent; both live only for this
    // call.
    ZunoVirtualMemoryHeaderPill pill(summary, language, [] {});
    ZunoVirtualMemoryGaugeCard card(summary, language, kAccent, ZunoSuiteApp::zunoCam, nullptr);
    const QImage pillImage = render(&pill);
    const QImage cardImage = render(&card, cardWidth);
    const QSizeF pillSize = pillImage.deviceIndependentSize();
    const QSizeF cardSize = cardImage.deviceIndependentSize();
    // The canvas is as wide as the wider image and stacks the two with a 10-pixel gap. A 200×30
    // pill over a 620×300 card gives 620×340 logical pixels, or 1240×680 actual pixels.
    QImage image(QSize(int(std::max(pillSize.width(), cardSize.width())),
                     int(pillSize.height() + 10 + cardSize.height()))
            * 2,
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(QPointF(0, 0), pillImage);
    painter.drawImage(QPointF(0, pillSize.height() + 10), cardImage);
    return image;
}

// Measures every row first, then paints. Each section takes a 22-pixel caption band, its tallest
// image and a kGap, and the page is the widest row plus a margin on each side. Rows of 300 + 400
// and of 620 give max(300 + 24 + 400, 620) + 56 = 780.
QImage compose(const std::vector<Section> &sections)
{
    int width = 0, height = kMargin;
    for (const Section &section : sections) {
        int rowWidth = 0, rowHeight = 0;
        for (const QImage &image : section.images) {
            rowWidth += int(image.deviceIndependentSize().width()) + kGap;
            rowHeight = std::max(rowHeight, int(image.deviceIndependentSize().height()));
        }
        // Takes back the gap added after the last image.
        width = std::max(width, rowWidth - kGap);
        // This 22 must match the caption step in the painting loop below, or images would overlap
        // or drift.
        height += 22 + rowHeight + kGap;
    }
    width += 2 * kMargin;
    QImage page(QSize(width, height) * 2, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(2);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted in logical units; the painter maps them onto the 2× page through its device pixel
    // ratio.
    ZunoGroundBackground::paint(painter, QRectF(0, 0, width, height), kGround);
    int y = kMargin;
    for (const Section &section : sections) {
        // Captions are drawn upper-cased.
        painter.drawImage(QPointF(kMargin, y), captionImage(section.caption.toUpper()));
        y += 22;
        int x = kMargin, rowHeight = 0;
        for (const QImage &image : section.images) {
            painter.drawImage(QPointF(x, y), image);
            x += int(image.deviceIndependentSize().width()) + kGap;
            rowHeight = std::max(rowHeight, int(image.deviceIndependentSize().height()));
        }
        y += rowHeight + kGap;
    }
    return page;
}

// A home whose data folder holds the RAM application's desktop entry, so that its actions show.
class GalleryHome {
public:
    // Points HOME and the XDG data, cache and config folders at a fresh temporary directory, so
    // desktop entries are looked up there rather than in the user's. XDG_DATA_DIRS names a
    // "system" folder that is never created, so no system-wide entry is found either.
    GalleryHome()
    {
        const QString share = m_dir.filePath("share");
        QDir().mkpath(share + "/applications");
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(share));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath("system")));
    }

    // Installed means a minimal desktop entry, named by the app's bundle identifier, exists in the
    // temporary data folder. Removing that file makes the app count as absent.
    void setInstalled(ZunoSuiteApp app, bool installed)
    {
        const QString entry = m_dir.filePath("share/applications/" + bundleIdentifier(app) + ".desktop");
        if (!installed) {
            QFile::remove(entry);
            return;
        }
        // A gallery drawn from an entry that was not written would show the wrong state: say so.
        QFile file(entry);
        const QByteArray text = "[Desktop Entry]\nType=Application\nName=" + rawValue(app).toUtf8() + "\n";
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
            std::fprintf(stderr, "SuiteGallery: cannot write the stand-in desktop entry %s: %s\n",
                qPrintable(entry), qPrintable(file.errorString()));
            // Exits the whole tool with status 1 instead of drawing a page that shows the wrong
            // state.
            std::exit(1);
        }
    }
    void setRAMInstalled(bool installed) { setInstalled(ZunoSuiteApp::zunoRAM, installed); }

private:
    // Removed with its contents when the GalleryHome is destroyed at the end of main().
    QTemporaryDir m_dir;
};

// Builds progress at step `step` of 4, stamped now. The English and Turkish texts switch on
// completed; the first byte amount is 1'400'000'000 while running and 3'400'000'000 otherwise,
// against 4'000'000'000.
ZunoRAMOffloadLiveProgress offload(
    bool running, bool completed, qint64 step, double fraction, const char *pressure)
{
    return ZunoRAMOffloadLiveProgress(QDateTime::currentDateTimeUtc(), running, completed, step, 4, fraction,
        completed ? "Offload complete" : "Swap wave in progress",
        completed ? "Rahatlatma tamamlandı" : "Swap dalgası sürüyor",
        completed ? "Freed 3.40 GB; 2 apps frozen" : "Moving cold pages of 2 frozen apps to swap",
        completed ? "3,40 GB boşaltıldı; 2 uygulama donduruldu"
                  : "2 donuk uygulamanın soğuk sayfaları swap'a taşınıyor",
        running ? 1'400'000'000 : 3'400'000'000, 4'000'000'000, { "Browser", "Chat" }, pressure);
}

// The quick-actions strips and offload banners, for one language.
std::vector<Section> actionSections(ZunoLanguage language)
{
    // Each caption ends in this tag so that English and Turkish sections can be told apart when
    // both are stacked on one page.
    const QString tag
        = language == ZunoLanguage::tr ? QStringLiteral(" — Turkish") : QStringLiteral(" — English");
    std::vector<Section> sections;
    ZunoVirtualMemorySummary frozen = zero();
    frozen.frozenAppCount = 3;
    const ZunoKillLiveStatus kill(
        QDateTime::currentDateTimeUtc(), 1, 400, 1, 2, { "Editor" }, 0, {}, std::nullopt, 0, 0);
    // With counts, the strip gets the frozen summary and the kill status; without counts, both are
    // empty. Compact strips are drawn 700 wide and full ones 1280.
    const auto strip = [&](ZunoSuiteApp host, bool counts, bool compact) {
        ZunoSuiteQuickActionsStrip widget(host, counts ? std::optional(frozen) : std::nullopt,
            counts ? std::optional(kill) : std::nullopt, language, compact, nullptr);
        return render(&widget, compact ? 700 : 1280);
    };
    sections.push_back({ "Quick actions, hosted by ZunoCam, with counts" + tag,
        { strip(ZunoSuiteApp::zunoCam, true, false) } });
    sections.push_back({ "Quick actions, hosted by ZunoCam, no counts" + tag,
        { strip(ZunoSuiteApp::zunoCam, false, false) } });
    sections.push_back(
        { "Quick actions, hosted by ZunoRAM" + tag, { strip(ZunoSuiteApp::zunoRAM, true, false) } });
    sections.push_back({ "Quick actions, compact: ZunoCam with counts, ZunoRAM" + tag,
        { strip(ZunoSuiteApp::zunoCam, true, true), strip(ZunoSuiteApp::zunoRAM, false, true) } });

    const auto banner = [&](const ZunoRAMOffloadLiveProgress &progress, bool compact) {
        ZunoOffloadProgressBanner widget(
            progress, language, compact, [] {}, [] {});
        // Fixing the spinner's phase makes every banner draw the same frame, so repeated renders
        // give the same image.
        widget.spinner()->setFixedPhase(0.15);
        // Compact banners are drawn 380 wide and full ones 540.
        return render(&widget, compact ? 380 : 540);
    };
    const ZunoRAMOffloadLiveProgress running = offload(true, false, 3, 0.62, "normal");
    const ZunoRAMOffloadLiveProgress critical = offload(true, false, 2, 0.125, "critical");
    const ZunoRAMOffloadLiveProgress completed = offload(false, true, 4, 1, "normal");
    // Neither running nor completed, so this shows the idle state at step 3 under warning
    // pressure.
    const ZunoRAMOffloadLiveProgress idle = offload(false, false, 3, 0.5, "warning");
    sections.push_back({ "Offload banner: running, running under critical pressure" + tag,
        { banner(running, false), banner(critical, false) } });
    sections.push_back({ "Offload banner: completed, idle at step 3" + tag,
        { banner(completed, false), banner(idle, false) } });
    sections.push_back({ "Offload banner, compact: running, critical, completed, idle" + tag,
        { banner(running, true), banner(critical, true), banner(completed, true), banner(idle, true) } });
    return sections;
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the tool runs without a display; a value that is
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *usage
        = "usage: SuiteGallery [output.png] [--page memory|actions] [--summary FILE.json] [--language tr]\n";
    // When this returns a code, the tool exits with it before anything is drawn.
    if (const auto exitCode
        = zunoCheckToolArguments(argc, argv, usage, { "--page=", "--summary=", "--language=" }))
        return *exitCode;
    // Fonts are applied before any widget is built, so every render uses them.
    ZunoFonts::applyApplicationFont();
    // Built before any widget, so its environment is already set when widgets are created.
    GalleryHome home;

    QString output = QStringLiteral("suite-memory.png");
    std::optional<QString> page;
    std::optional<QString> summaryFile;
    std::optional<ZunoLanguage> onlyLanguage;
    const QStringList arguments = app.arguments().mid(1);
    // Options take their value from the next argument. A bare word is the output path, and the
    // last one wins; any other word starting with "--", or an option with nothing after it, prints
    // the usage and exits 2.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--summary") && i + 1 < arguments.size()) {
            summaryFile = arguments[++i];
        } else if (arguments[i] == QLatin1String("--language") && i + 1 < arguments.size()) {
            // An unknown language name exits 2 with its own message.
            onlyLanguage = ZunoLanguages::fromRawValue(arguments[++i]);
            if (!onlyLanguage) {
                std::fprintf(stderr, "unknown language %s\n", qPrintable(arguments[i]));
                return 2;
            }
        } else if (arguments[i] == QLatin1String("--page") && i + 1 < arguments.size()) {
            page = arguments[++i];
        } else if (!arguments[i].startsWith(QLatin1String("--"))) {
            output = arguments[i];
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }

    std::vector<Section> sections;
    // Both languages unless --language picks one; each memory section then holds one image per
    // language, side by side.
    const std::vector<ZunoLanguage> languages
        = onlyLanguage ? std::vector { *onlyLanguage } : std::vector { ZunoLanguage::en, ZunoLanguage::tr };
    const auto both = [&](const ZunoVirtualMemorySummary &summary, int width) {
        std::vector<QImage> images;
        for (const ZunoLanguage language : languages)
            images.push_back(pillAndCard(summary, language, width));
        return images;
    };

    // The actions page unless asked otherwise when the file is named for it.
    const bool actions = page ? *page == QLatin1String("actions")
                              : QFileInfo(output).fileName().startsWith(QLatin1String("suite-actions"));
    // RAM counts as installed for every page at first. An output named "out/suite-actions.png"
    // with no --page gives the actions page, and any --page value other than "actions" gives the
    // memory page.
    home.setRAMInstalled(true);
    if (actions) {
        // The actions page also marks zunoKill and zunoPulse as installed.
        home.setInstalled(ZunoSuiteApp::zunoKill, true);
        home.setInstalled(ZunoSuiteApp::zunoPulse, true);
        for (const ZunoLanguage language : languages) {
            std::vector<Section> part = actionSections(language);
            sections.insert(sections.end(), part.begin(), part.end());
        }
    } else if (summaryFile) {
        const auto summary = summaryFromFile(*summaryFile);
        if (!summary) {
            std::fprintf(stderr, "%s is not a JSON object\n", qPrintable(*summaryFile));
            return 1;
        }
        // A single section captioned with the file's name, drawn in the chosen languages with
        // 620-wide cards.
        sections.push_back({ QFileInfo(*summaryFile).fileName(), both(*summary, 620) });
    } else {
        const std::vector<NamedSummary> summaries = namedSummaries();
        // Every named case is drawn with 620-wide cards while RAM is installed, then the warning
        // case again with 330-wide cards.
        for (const NamedSummary &named : summaries)
            sections.push_back(
                { named.name + QStringLiteral(" — ZunoRAM installed"), both(named.summary, 620) });
        sections.push_back(
            { summaries[2].name + QStringLiteral(" — narrow card"), both(summaries[2].summary, 330) });
        // Widgets are rendered as each section is built, so turning RAM off here affects only the
        // last two sections. Moving this call earlier would change all of them.
        home.setRAMInstalled(false);
        sections.push_back({ summaries[0].name + QStringLiteral(" — no ZunoRAM (no actions)"),
            both(summaries[0].summary, 620) });
        sections.push_back({ summaries[2].name + QStringLiteral(" — no ZunoRAM (no actions)"),
            both(summaries[2].summary, 620) });
    }

    const QImage image = compose(sections);
    // QImage::save picks the format from the file suffix, so an unknown suffix fails here with
    // status 1.
    if (!image.save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    // The written path is printed only on success.
    std::printf("%s\n", qPrintable(output));
    return 0;
}
