/*
 * Tests of the advanced AI settings section: its catalog summary line, its update button, and the
 * endpoint and model fields with their labels, in English and Turkish. CatalogFixture gives the
 * section a real catalog store on the built-in catalog, whose sync gets a delayed 404 and so stays
 * in flight briefly and then fails. resync feeds the section a config, a model count and a
 * language, and typed edits come back through configEdited. The tests cover label widths, a single
 * refresh for two quick presses, per-field edits, and a resync that leaves a field under the caret
 * alone.
 */
#include "ZunoAIAdvancedSettingsSection.h"
#include "ZunoTestTime.h"

#include "ZunoAIModelCatalogStore.h"
#include "ZunoAIModelRegistry.h"
#include "ZunoButton.h"
#include "ZunoFakeHttpServer.h"
#include "ZunoFonts.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 20000;

// A store on the built-in catalog ("builtin-1"); its sync and local probes go to one loopback server.
struct CatalogFixture {
    CatalogFixture()
    {
        // The 300 ms delay keeps the sync running while the second press arrives; the 404 makes it
        // fail, so the catalog stays "builtin-1".
        server.route("GET", "/models.json", ZunoFakeHttpServer::Reply::text(404, "").delayed(300ms));
        store = std::make_unique<ZunoAIModelCatalogStore>(
            registry, QString::fromLatin1(server.url("")), QString::fromLatin1(server.url("/v1")));
    }
    // Counts only catalog downloads, leaving out any local probes sent to the same server.
    int catalogRequests() const
    {
        int count = 0;
        // startsWith also counts a target carrying a query string.
        for (const auto &request : server.requests())
            count += request.target.startsWith("/models.json");
        return count;
    }

    QTemporaryDir cache;
    ZunoFakeHttpServer server;
    // Declared after cache and server, so both exist when this initializer reads their path and
    // URL.
    std::shared_ptr<ZunoAIModelRegistry> registry = std::make_shared<ZunoAIModelRegistry>(
        cache.path(), QString::fromLatin1(server.url("/models.json")));
    std::unique_ptr<ZunoAIModelCatalogStore> store;
};

const ZunoAIConfig kOwnKey(
    ZunoAIProvider::openAI, QStringLiteral("https://api.acme.test/v1"), QStringLiteral("acme-1"));

TEST(ZunoAIAdvancedSettingsSection, CatalogLineAndFieldsInBothLanguages)
{
    CatalogFixture f;
    ZunoAIAdvancedSettingsSection section(f.store.get());
    section.resync(kOwnKey, 42, ZunoLanguage::en);
    // The line reads version, the count passed to resync, then the number of local models
    // discovered, which is 0 here because no refresh has run.
    EXPECT_EQ(section.catalogLine()->text(), QStringLiteral("builtin-1 · 42 models · 0 local installed"));
    EXPECT_EQ(section.updateButton()->text(), QStringLiteral("Update Model List"));
    EXPECT_EQ(section.updateButton()->symbol(), QStringLiteral("arrow.triangle.2.circlepath"));
    EXPECT_EQ(section.endpointField()->text(), kOwnKey.endpointURL);
    EXPECT_EQ(section.modelField()->text(), kOwnKey.model);
    EXPECT_EQ(section.endpointField()->placeholderText(), defaultEndpoint(ZunoAIProvider::openAI));
    EXPECT_EQ(section.modelField()->placeholderText(), QStringLiteral("gpt-4o-mini"));
    // The glass style's font is replaced by the monospaced one.
    EXPECT_EQ(section.endpointField()->font().family(), QString::fromLatin1(ZunoFonts::kMonospacedFamily));
    EXPECT_EQ(ZunoFonts::size(section.modelField()->font()), 12);

    section.resync(kOwnKey, 1, ZunoLanguage::tr);
    // A count of 1 takes the singular form.
    EXPECT_EQ(section.catalogLine()->text(), QStringLiteral("builtin-1 · 1 model · 0 yerel yüklü"));
    EXPECT_EQ(section.updateButton()->text(), QStringLiteral("Model Listesini Güncelle"));
}

TEST(ZunoAIAdvancedSettingsSection, FieldLabelsShowWholeInEveryLanguage)
{
    CatalogFixture f;
    ZunoAIAdvancedSettingsSection section(f.store.get());
    section.resize(420, 200);
    section.show();
    for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
        section.resync(kOwnKey, 1, language);
        section.layout()->activate();
        for (QLabel *label : { section.endpointLabel(), section.modelLabel() }) {
            SCOPED_TRACE(label->text().toStdString());
            // Each label must be wide enough for its whole text and as wide as the endpoint label,
            // so both fields start on one column.
            EXPECT_GE(label->width(), QFontMetricsF(label->font()).horizontalAdvance(label->text()));
            EXPECT_EQ(label->width(), section.endpointLabel()->width());
        }
    }
    EXPECT_EQ(section.modelLabel()->text(), QStringLiteral("Model Kimliği"));
    // The Turkish model label is the longer text, and the column never shrinks below kLabelWidth.
    EXPECT_GE(section.modelLabel()->width(), ZunoAIAdvancedSettingsSection::kLabelWidth);
    // The field starts where the label column ends, on both rows.
    EXPECT_EQ(section.modelField()->x(), section.endpointField()->x());
}

TEST(ZunoAIAdvancedSettingsSection, TwoQuickPressesStartOneRefreshAndTheButtonFollowsTheStore)
{
    CatalogFixture f;
    ZunoAIAdvancedSettingsSection section(f.store.get());
    section.resync(kOwnKey, 42, ZunoLanguage::en);
    ASSERT_TRUE(section.updateButton()->isEnabled());
    QTest::mouseClick(section.updateButton(), Qt::LeftButton);
    EXPECT_TRUE(section.updateButton()->isBusy());
    // The press disables the button at once, so the second click below is ignored and no second
    // refresh starts.
    EXPECT_FALSE(section.updateButton()->isEnabled());
    section.updateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.store->isSyncing(); }, zunoTestMs(kWaitMs)));
    // Two presses yet one download: the button stayed disabled until the store stopped syncing.
    EXPECT_EQ(f.catalogRequests(), 1);
    EXPECT_FALSE(section.updateButton()->isBusy());
    EXPECT_TRUE(section.updateButton()->isEnabled());
    // A failed sync keeps the last line.
    EXPECT_EQ(section.catalogLine()->text(), QStringLiteral("builtin-1 · 42 models · 0 local installed"));
}

TEST(ZunoAIAdvancedSettingsSection, EditsReplaceOnlyTheirFieldAsTyped)
{
    // The fields work without a catalog store.
    ZunoAIAdvancedSettingsSection section(nullptr);
    section.resync(kOwnKey, 0, ZunoLanguage::en);
    std::vector<ZunoAIConfig> edited;
    QObject::connect(&section, &ZunoAIAdvancedSettingsSection::configEdited,
        [&](const ZunoAIConfig &config) { edited.push_back(config); });

    section.endpointField()->selectAll();
    QTest::keyClick(section.endpointField(), Qt::Key_Backspace);
    // Deleting the whole selection is one edit and emits one configEdited, with only the endpoint
    // changed.
    ASSERT_EQ(edited.size(), 1);
    ZunoAIConfig expected = kOwnKey;
    expected.endpointURL = QString();
    EXPECT_EQ(edited.back(), expected);
    // An empty endpoint shows the provider's default as its placeholder.
    EXPECT_EQ(section.endpointField()->placeholderText(), defaultEndpoint(ZunoAIProvider::openAI));

    QTest::keyClicks(section.modelField(), QStringLiteral(" x"));
    expected.model = kOwnKey.model + QStringLiteral(" x");
    // Each keystroke emits a config; the last one carries the model with the typed text appended
    // and the endpoint still empty.
    EXPECT_EQ(edited.back(), expected);
}

TEST(ZunoAIAdvancedSettingsSection, ResyncReplacesFieldsButNeverUnderTheCaret)
{
    ZunoAIAdvancedSettingsSection section(nullptr);
    section.show();
    section.resync(kOwnKey, 0, ZunoLanguage::en);
    // A provider tile writes the provider's defaults: both fields follow.
    const ZunoAIConfig local(ZunoAIProvider::ollamaLocal);
    // A config for another provider replaces both fields and the model placeholder.
    section.resync(local, 0, ZunoLanguage::en);
    EXPECT_EQ(section.endpointField()->text(), local.endpointURL);
    EXPECT_EQ(section.modelField()->text(), QStringLiteral("llama3.2"));
    EXPECT_EQ(section.modelField()->placeholderText(), QStringLiteral("llama3.2"));

    // While the user types, a re-sync with an older value leaves the field and the caret alone.
    section.activateWindow();
    section.modelField()->setFocus();
    // Window activation and focus arrive asynchronously, so the test waits for focus before
    // typing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.modelField()->hasFocus(); }, zunoTestMs(kWaitMs)));
    QTest::keyClicks(section.modelField(), QStringLiteral(":7b"));
    // The caret is moved off the end, so a resync that rewrote the text, which would move the
    // caret, shows up in the last check.
    section.modelField()->setCursorPosition(3);
    section.resync(local, 0, ZunoLanguage::en);
    EXPECT_EQ(section.modelField()->text(), QStringLiteral("llama3.2:7b"));
    EXPECT_EQ(section.modelField()->cursorPosition(), 3);
}

} // namespace
