// Every symbol name the studio and the framework show resolves to an installed SVG of the icon set,
// and icons render in any colour and size.
#include "ZunoSymbolRegistry.h"
#include "ZunoSourcePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// The symbol names used across the studio, its panels and sheets and the framework's views.
const char *const kUsedNames[] = {
    "1.circle.fill",
    "antenna.radiowaves.left.and.right",
    "aqi.low",
    "aqi.medium",
    "arrow.clockwise",
    "arrow.down.circle.fill",
    "arrow.left.arrow.right",
    "arrow.triangle.2.circlepath",
    "arrow.triangle.branch",
    "arrow.up.arrow.down.circle",
    "arrow.up.right.circle.fill",
    "backward.end.fill",
    "bolt.circle.fill",
    "bolt.fill",
    "book",
    "book.closed.fill",
    "brain",
    "bubble.left.and.bubble.right.fill",
    "bubble.left.and.exclamationmark.bubble.right",
    "calendar",
    "camera.aperture",
    "camera.shutter.button",
    "character.bubble",
    "chart.bar.xaxis",
    "checklist",
    "checkmark",
    "checkmark.circle.fill",
    "checkmark.seal.fill",
    "checkmark.shield.fill",
    "chevron.down",
    "chevron.right",
    "circle",
    "clock.arrow.circlepath",
    "cross.case.fill",
    "cylinder.split.1x2",
    "desktopcomputer",
    "doc.on.clipboard",
    "doc.on.doc",
    "doc.text.magnifyingglass",
    "envelope.fill",
    "exclamationmark.octagon.fill",
    "exclamationmark.triangle.fill",
    "externaldrive.badge.timemachine",
    "film",
    "flame.fill",
    "flashlight.on.fill",
    "folder",
    "folder.fill",
    "gauge.with.dots.needle.33percent",
    "gearshape.fill",
    "globe",
    "info.circle",
    "internaldrive",
    "iphone",
    "iphone.radiowaves.left.and.right",
    "key.fill",
    "ladybug.fill",
    "light.recessed",
    "lightbulb.fill",
    "link",
    "lock.shield",
    "macwindow.on.rectangle",
    "magnifyingglass",
    "memorychip",
    "memorychip.fill",
    "mic.fill",
    "minus.circle",
    "music.note",
    "network",
    "note.text",
    "paperclip",
    "pause.fill",
    "pencil.tip.crop.circle",
    "person.crop.rectangle",
    "photo.on.rectangle.angled",
    "play.fill",
    "play.tv",
    "plus",
    "plus.circle",
    "point.3.connected.trianglepath.dotted",
    "qrcode",
    "record.circle",
    "rectangle.dashed",
    "rectangle.inset.topright.filled",
    "rectangle.topthird.inset.filled",
    "ruler",
    "safari",
    "scope",
    "scribble.variable",
    "server.rack",
    "shippingbox.fill",
    "slider.horizontal.3",
    "sparkles",
    "square.grid.2x2.fill",
    "stop.circle.fill",
    "sun.max.fill",
    "tablecells",
    "tag.fill",
    "target",
    "terminal",
    "text.viewfinder",
    "thermometer.medium",
    "trash",
    "video.fill",
    "video.slash.fill",
    "wand.and.stars",
    "waveform",
    "waveform.path.ecg",
    "xmark",
    "xmark.circle.fill",
    "xmark.octagon.fill",
};

// Counts the pixels with any coverage (alpha above 0), scanning every pixel. A null image has no
// rows, so it counts 0. The tests use it as a loose check that an icon drew something, with 20 as
// the bar.
int opaquePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

} // namespace

// For each listed name, checks the whole chain from name to pixels. The registry knows the name
// and maps it to an icon file installed under a symbols folder. That SVG parses, its bytes match
// the icon set's own copy, and a 24-pixel white render covers more than 20 of its 576 pixels.
TEST(ZunoSymbolRegistry, EveryUsedNameResolvesToAnInstalledIcon)
{
    // Every name passes contains() here, so the closing size comparison shows the registry holds
    // no names beyond this list, provided the list has no repeats.
    for (const char *name : kUsedNames) {
        // Tags every failure inside this iteration with the symbol's name, since the loop would
        // otherwise report only the line.
        SCOPED_TRACE(name);
        const QString symbol = QString::fromLatin1(name);
        // ASSERT ends the test at the first unknown name, because the later checks would fail for
        // the same cause and bury it.
        ASSERT_TRUE(ZunoSymbolRegistry::contains(symbol));
        const QString path = ZunoSymbolRegistry::svgPath(symbol);
        ASSERT_FALSE(path.isEmpty()) << "not installed: "
                                     << ZunoSymbolRegistry::iconFile(symbol).toStdString();
        EXPECT_TRUE(
            path.endsWith(QStringLiteral("/symbols/%1.svg").arg(ZunoSymbolRegistry::iconFile(symbol))));
        EXPECT_TRUE(QSvgRenderer(path).isValid());
        // The installed file is the icon set's own.
        QFile installed(path);
        // The %1 is filled with the icon file's name after zunoSourcePath has built the full path
        // from the template.
        QFile source(zunoSourcePath(QStringLiteral("/node_modules/@tabler/icons/icons/%1.svg"))
                         .arg(ZunoSymbolRegistry::iconFile(symbol)));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // A byte-for-byte comparison: any edit to the installed copy fails here even if it still
        // renders.
        EXPECT_EQ(installed.readAll(), source.readAll());
        EXPECT_GT(opaquePixels(ZunoSymbolRegistry::image(symbol, 24, Qt::white)), 20);
    }
    // The table holds those names and no others.
    EXPECT_EQ(ZunoSymbolRegistry::names().size(), static_cast<qsizetype>(std::size(kUsedNames)));
}

// Feeds four kinds of miss: a misspelling, a name differing only in case, the empty name, and
// checkmark.circle. That last one is only a prefix of the listed checkmark.circle.fill, so lookup
// must be exact and case-sensitive.
TEST(ZunoSymbolRegistry, AnUnknownNameHasNoIconAndDrawsNothing)
{
    // Confirms the misspelled name is not yet recorded, so the later check in the loop proves this
    // test's own request put it there.
    EXPECT_FALSE(ZunoSymbolRegistry::unknownNamesRequested().contains(QStringLiteral("camera.apertures")));
    for (const char *name : { "camera.apertures", "Camera.Aperture", "", "checkmark.circle" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ZunoSymbolRegistry::contains(QString::fromLatin1(name)));
        EXPECT_TRUE(ZunoSymbolRegistry::iconFile(QString::fromLatin1(name)).isEmpty());
        EXPECT_TRUE(ZunoSymbolRegistry::svgPath(QString::fromLatin1(name)).isEmpty());
        // An unknown name yields a null image rather than any placeholder drawing.
        EXPECT_TRUE(ZunoSymbolRegistry::image(QString::fromLatin1(name), 16, Qt::white).isNull());
        // Asked for and missing: remembered, so that a view's test can fail on it.
        EXPECT_TRUE(ZunoSymbolRegistry::unknownNamesRequested().contains(QString::fromLatin1(name)));
    }
}

TEST(ZunoSymbolRegistry, RendersInAnyColourAndSize)
{
    // Red at alpha 0.5 becomes an 8-bit alpha of about 127 or 128, which sets the bounds checked
    // below.
    QColor halfRed(255, 0, 0);
    halfRed.setAlphaF(0.5f);
    // A 24-point icon at device pixel ratio 2 comes back as 48 by 48 physical pixels, with the
    // ratio kept on the image so it still lays out as 24.
    const QImage image = ZunoSymbolRegistry::image(QStringLiteral("stop.circle.fill"), 24, halfRed, 2);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(48, 48));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    // Every drawn pixel is the colour, never more opaque than it, overlapping strokes included.
    int full = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            // 129 leaves a little room for rounding above 127.5. A stroke painted twice at half
            // opacity would reach about 191 and fail here.
            EXPECT_LE(c.alpha(), 129);
            // Only pixels at nearly full coverage have their colour checked; antialiased edge
            // pixels carry less alpha and less exact channels.
            if (c.alpha() >= 126) {
                ++full;
                EXPECT_NEAR(c.red(), 255, 2);
                // Green and blue stay near zero, so the colour is not washed toward white or any
                // other tint.
                EXPECT_LE(c.green() + c.blue(), 4);
            }
        }
    }
    // More than a quarter of the 2304 pixels, that is 576, must be fully covered, which a filled
    // disc reaches.
    EXPECT_GT(full, 48 * 48 / 4);
    // An outline icon in another colour and size.
    const QImage outline = ZunoSymbolRegistry::image(QStringLiteral("circle"), 17, Qt::green);
    EXPECT_EQ(outline.size(), QSize(17, 17));
    // The middle pixel of the 17-pixel outline circle is transparent: the outline icon is drawn as
    // a ring, not filled.
    EXPECT_EQ(outline.pixelColor(8, 8).alpha(), 0);
    EXPECT_GT(opaquePixels(outline), 20);
}
