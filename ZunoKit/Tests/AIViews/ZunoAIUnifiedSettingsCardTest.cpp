/*
 * Tests a ZunoAIUnifiedSettingsCard built from quick-pick tiles, an active-model chip, disclosure
 * cards wrapping the all-models list, the own-key provider section and the advanced section, plus
 * a credits section when a credits store is given. The card helper builds it at 560 by 900 with
 * key hooks that report nothing saved, optionally on a ZunoAIModelCatalogStore that LoadedCatalog
 * fills from loopback ZunoFakeAIServers. Tests act through clicks, key presses and wheel events,
 * or by writing uiState and calling resync, then read back config, the values emitted by
 * configEdited, widget visibility and painted pixels. setConfig brings a host value in without any
 * emission, while a user's choice both emits configEdited and updates config.
 */
#include "ZunoAIUnifiedSettingsCard.h"
#include "DesignProbe.h"
#include "ZunoAIAdvancedSettingsSection.h"
#include "ZunoAIAllModelsSection.h"
#include "ZunoAICreditsSection.h"
#include "ZunoAIModelSelection.h"
#include "ZunoAIProviderSection.h"
#include "ZunoAIUnifiedSettingsUIState.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoCreditsAccountStore.h"
#include "ZunoDisclosureCard.h"
#include "ZunoFakeAIServers.h"
#include "ZunoFakeGateway.h"
#include "ZunoFocusRing.h"
#include "ZunoGlassScrollArea.h"
#include "ZunoModelRowDelegate.h"
#include "ZunoModelRowListModel.h"
#include "ZunoQuickPickTile.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"
#include "ZunoTestTime.h"
#include "ZunoTestWheel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// The accent given to every card; its blue channel is the largest, which the paint test relies on
// when it compares a border's blue and red.
const QColor kAccent(0x40, 0x80, 0xFF);
// Upper bound in milliseconds for the waits on store refreshes, scaled by zunoTestMs.
constexpr int kWait = 20000;

// Every origin reports no saved key and every save succeeds without storing anything; with no
// clearKey hook set, no clear button can show. The hooks hold no state, so any number of cards can
// share copies.
ZunoAIUnifiedSettingsCard::KeyHooks noKeys()
{
    ZunoAIUnifiedSettingsCard::KeyHooks hooks;
    hooks.hasSavedKey = [](const QString &) { return false; };
    hooks.saveKey = [](const QString &, const QString &) { return true; };
    return hooks;
}

// Builds a card with no parent at a fixed size, so size-dependent checks see the same width each
// run. A null store gives the card an empty catalog, as in QuickPicksOnAnEmptyCatalog.
std::unique_ptr<ZunoAIUnifiedSettingsCard> card(
    const ZunoAIConfig &config, ZunoAIModelCatalogStore *store, ZunoLanguage language = ZunoLanguage::en)
{
    auto result
        = std::make_unique<ZunoAIUnifiedSettingsCard>(config, noKeys(), kAccent, language, nullptr, store);
    result->resize(560, 900);
    return result;
}

// The card keeps all four tiles as children and hides some of them, so only a visible tile with a
// matching title is returned; nullptr otherwise.
ZunoQuickPickTile *visibleTile(const ZunoAIUnifiedSettingsCard &card, const QString &title)
{
    for (ZunoQuickPickTile *tile : card.quickPickTiles()) {
        if (!tile->isHidden() && tile->content().title == title)
            return tile;
    }
    return nullptr;
}

// Titles of the visible tiles in the card's tile order, which the tests compare against an exact
// list.
QStringList visibleTileTitles(const ZunoAIUnifiedSettingsCard &card)
{
    QStringList titles;
    for (ZunoQuickPickTile *tile : card.quickPickTiles()) {
        if (!tile->isHidden())
            titles.append(tile->content().title);
    }
    return titles;
}

// Row ids in list order after filtering, so the result shows what the search and category left.
QStringList listedIds(const ZunoAIAllModelsSection &section)
{
    QStringList ids;
    for (int row = 0; row < section.listModel()->rowCount(); ++row)
        ids.append(section.listModel()->item(row).id);
    return ids;
}

// Every configuration the card sends out.
struct EditRecorder {
    // The connection has no context object and lasts as long as the card, so the recorder must
    // stay alive while the card can still emit.
    explicit EditRecorder(ZunoAIUnifiedSettingsCard &card)
    {
        QObject::connect(&card, &ZunoAIUnifiedSettingsCard::configEdited,
            [this](const ZunoAIConfig &config) { configs.push_back(config); });
    }
    std::vector<ZunoAIConfig> configs;
};

// A catalog with one unknown Ollama model among others, loaded from loopback fakes.
struct LoadedCatalog {
    // EXPECT rather than ASSERT: a failed load is reported and the test goes on with whatever the
    // store holds.
    LoadedCatalog() { EXPECT_TRUE(servers.load(zunoTestMs(20000))) << "the fake catalog did not load"; }
    ZunoFakeAIServers servers;
};

} // namespace

// With an empty catalog only the Auto tile shows; with an empty model it is unselected and
// recommended, and the chip names Quarnwell Auto.
TEST(ZunoAIUnifiedSettingsCard, QuickPicksOnAnEmptyCatalog)
{
    const auto english = card(ZunoAIConfig(ZunoAIProvider::openAI, std::nullopt, QString()), nullptr);
    EXPECT_EQ(visibleTileTitles(*english), QStringList({ QStringLiteral("Auto") }));
    // The hidden tiles belong to the card too: they never enter the grid, which would give them one.
    ASSERT_EQ(english->quickPickTiles().size(), 4);
    for (const ZunoQuickPickTile *tile : english->quickPickTiles())
        EXPECT_TRUE(english->isAncestorOf(tile));
    EXPECT_EQ(english->activeChip()->text(), QStringLiteral("Active: Quarnwell Auto"));
    ZunoQuickPickTile *autoTile = visibleTile(*english, QStringLiteral("Auto"));
    ASSERT_TRUE(autoTile);
    EXPECT_FALSE(autoTile->isSelected());
    EXPECT_EQ(autoTile->badgeText(), QStringLiteral("Recommended"));
    EXPECT_EQ(autoTile->content().modelName, QStringLiteral("Quarnwell Auto (Smart Cost Router)"));
    // At a narrow width of 100 the tile still asks for at least 84 pixels of height.
    EXPECT_GE(autoTile->heightForWidth(100), 84);

    const auto turkish
        = card(ZunoAIConfig(ZunoAIProvider::openAI, std::nullopt, QString()), nullptr, ZunoLanguage::tr);
    EXPECT_EQ(turkish->activeChip()->text(), QStringLiteral("Aktif: Quarnwell Auto"));

    // Blanks and letter case do not matter; the tile shows it is the current one and the chip names it.
    const auto chosen = card(
        ZunoAIConfig(ZunoAIProvider::quarnwellCredits, std::nullopt, QStringLiteral("  QUARNWELL-AUTO ")),
        nullptr);
    // The model "  QUARNWELL-AUTO " is matched to the Auto tile after trimming and ignoring case,
    // and the chip then uses the tile's full model name.
    ZunoQuickPickTile *selected = visibleTile(*chosen, QStringLiteral("Auto"));
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_EQ(selected->badgeText(), QStringLiteral("Selected"));
    EXPECT_EQ(chosen->activeChip()->text(), QStringLiteral("Active: Quarnwell Auto (Smart Cost Router)"));
}

TEST(ZunoAIUnifiedSettingsCard, LocalTileOfAnInstalledUnknownOllamaModelWritesOllama)
{
    LoadedCatalog catalog;
    const auto view = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), catalog.servers.store());
    view->show();
    // The fake catalog includes an installed Ollama model, so the local tile shows with its ready
    // badge and that model's name.
    ZunoQuickPickTile *local = visibleTile(*view, QStringLiteral("Free (Local)"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->badgeText(), QStringLiteral("Ready on this computer"));
    EXPECT_EQ(local->content().hint, QStringLiteral("Runs right on your computer with zero credits."));
    EXPECT_EQ(local->content().modelName, QStringLiteral("phi4-mini:latest (Ollama)"));
    EXPECT_EQ(visibleTileTitles(*view),
        QStringList({ QStringLiteral("Auto"), QStringLiteral("Fast & Economical"),
            QStringLiteral("Most Capable"), QStringLiteral("Free (Local)") }));

    EditRecorder edited(*view);
    // Clicks inside the tile at (20, 20), away from its edges.
    QTest::mouseClick(local, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(edited.configs.size(), 1u);
    const auto written = edited.configs.at(0);
    // The local tile writes the Ollama provider, the local chat endpoint and the installed model's
    // id, and config() then equals what was emitted.
    EXPECT_EQ(written,
        ZunoAIConfig(ZunoAIProvider::ollamaLocal, QStringLiteral("http://127.0.0.1:11434/api/chat"),
            QStringLiteral("phi4-mini:latest")));
    EXPECT_EQ(view->config(), written);
    EXPECT_TRUE(visibleTile(*view, QStringLiteral("Free (Local)"))->isSelected());

    // The host's value comes in without an echo.
    view->setConfig(ZunoAIConfig(ZunoAIProvider::openAI, std::nullopt, QStringLiteral("gpt-5")));
    EXPECT_EQ(edited.configs.size(), 1u);
    EXPECT_TRUE(visibleTile(*view, QStringLiteral("Most Capable"))->isSelected());
    EXPECT_EQ(view->activeChip()->text(), QStringLiteral("Active: GPT-5"));
}

// What a screen reader says of the model list and its search field's clear button is in the card's
// language.
TEST(ZunoAIUnifiedSettingsCard, TheModelListsSpokenNamesFollowTheLanguage)
{
    LoadedCatalog catalog;
    // Each pass builds a fresh card in one language and compares the spoken names of the list and
    // of the search field's clear button.
    for (const auto &[language, list, clear] : { std::tuple { ZunoLanguage::en, "Models", "Clear" },
             std::tuple { ZunoLanguage::tr, "Modeller", "Temizle" } }) {
        const auto view
            = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), catalog.servers.store(), language);
        view->show();
        // The header click opens the all-models disclosure before its widgets are read.
        QTest::mouseClick(view->allModelsDisclosure()->headerButton(), Qt::LeftButton);
        EXPECT_EQ(view->allModelsSection()->listView()->accessibleName(), QString::fromUtf8(list));
        EXPECT_EQ(view->allModelsSection()->clearButton()->accessibleName(), QString::fromUtf8(clear));
    }
}

TEST(ZunoAIUnifiedSettingsCard, AllModelsListFiltersAndChoosesRows)
{
    LoadedCatalog catalog;
    const auto view = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), catalog.servers.store());
    view->show();
    ZunoDisclosureCard *disclosure = view->allModelsDisclosure();
    const QString title
        = QStringLiteral("Browse & search all models (%1 models)").arg(ZunoFakeAIServers::kTestRowCount);
    // The title counts every row of the catalog, and the list starts collapsed and hidden.
    EXPECT_EQ(disclosure->title(), title);
    EXPECT_FALSE(disclosure->isExpanded());
    EXPECT_FALSE(view->allModelsSection()->isVisibleTo(view.get()));

    // Opening the disclosure is written to uiState as showAllModels.
    QTest::mouseClick(disclosure->headerButton(), Qt::LeftButton);
    ASSERT_TRUE(disclosure->isExpanded());
    EXPECT_TRUE(view->uiState()->showAllModels);
    ZunoAIAllModelsSection *section = view->allModelsSection();
    EXPECT_EQ(section->listModel()->rowCount(), ZunoFakeAIServers::kTestRowCount);
    // The clear button is hidden while the search field is empty.
    EXPECT_TRUE(section->clearButton()->isHidden());

    // Typing filters at once; the title keeps counting every row.
    QTest::keyClicks(section->searchField(), QStringLiteral("pro"));
    const QStringList pro = listedIds(*section);
    EXPECT_TRUE(pro.contains(QStringLiteral("quarnwell/quarnwell-agent-pro")));
    EXPECT_LT(pro.size(), ZunoFakeAIServers::kTestRowCount);
    EXPECT_FALSE(section->clearButton()->isHidden());
    EXPECT_EQ(disclosure->title(), title);

    // Chip and query together; clicking the selected chip keeps it.
    QAbstractButton *reasoning = section->categoryChips().at(5);
    QTest::mouseClick(reasoning, Qt::LeftButton);
    // The second click on the already checked chip leaves it checked and the category unchanged,
    // instead of switching the filter off.
    QTest::mouseClick(reasoning, Qt::LeftButton);
    EXPECT_EQ(view->uiState()->selectedCategory, ZunoAIModelFilterCategory::reasoning);
    EXPECT_TRUE(reasoning->isChecked());
    // Every row left is both in the earlier "pro" result and supports reasoning: the query and the
    // category narrow the list together.
    for (const QString &id : listedIds(*section))
        EXPECT_TRUE(pro.contains(id)) << id.toStdString();
    for (int row = 0; row < section->listModel()->rowCount(); ++row)
        EXPECT_TRUE(section->listModel()->item(row).supportsReasoning);

    // Blanks show every row of the category, and the clear button stays because the text is not empty.
    section->searchField()->setText(QStringLiteral("   "));
    // With a blank query and chip 0 every catalog row shows again, so chip 0 is the unfiltered
    // category; the clear button stays because the field's text is not empty.
    QTest::mouseClick(section->categoryChips().at(0), Qt::LeftButton);
    EXPECT_EQ(section->listModel()->rowCount(), ZunoFakeAIServers::kTestRowCount);
    EXPECT_FALSE(section->clearButton()->isHidden());
    QTest::mouseClick(section->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(section->searchField()->text().isEmpty());
    EXPECT_TRUE(section->clearButton()->isHidden());

    // Query and category survive collapsing.
    section->searchField()->setText(QStringLiteral("gpt"));
    QTest::mouseClick(disclosure->headerButton(), Qt::LeftButton);
    QTest::mouseClick(disclosure->headerButton(), Qt::LeftButton);
    EXPECT_EQ(section->searchField()->text(), QStringLiteral("gpt"));
    EXPECT_EQ(view->uiState()->searchQuery, QStringLiteral("gpt"));

    // A click on a row writes its choice; with credits, a cloud row keeps the gateway.
    ZunoScopedEnvironment gateway(
        ZunoCreditsAccountManager::kGatewayURLEnvironmentVariable, QByteArrayLiteral("http://127.0.0.1:9"));
    QListView *list = section->listView();
    // Lays the items out now so visualRect gives row 0's real geometry for the click below.
    list->doItemsLayout();
    ASSERT_GT(section->listModel()->rowCount(), 0);
    const ZunoUnifiedModelRowItem first = section->listModel()->item(0);
    EditRecorder edited(*view);
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_EQ(edited.configs.size(), 1u);
    EXPECT_EQ(edited.configs.at(0),
        ZunoAIConfig(ZunoAIProvider::quarnwellCredits,
            QStringLiteral("http://127.0.0.1:9/v1/ai/chat/completions"), first.id));
    EXPECT_TRUE(section->listModel()->isSelected(0));
}

TEST(ZunoAIUnifiedSettingsCard, EmptyFilterTextAndListHeight)
{
    // No local server answered: nothing is installed.
    const auto view = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), nullptr);
    // Writing uiState directly emits nothing; the resync below applies it to the widgets.
    view->uiState()->showAllModels = true;
    view->uiState()->selectedCategory = ZunoAIModelFilterCategory::installed;
    view->show();
    view->resync();
    ZunoAIAllModelsSection *section = view->allModelsSection();
    EXPECT_EQ(section->listModel()->rowCount(), 0);
    // An empty result hides the list and shows the empty label with its message.
    EXPECT_TRUE(section->listView()->isHidden());
    EXPECT_FALSE(section->emptyLabel()->isHidden());
    EXPECT_EQ(section->emptyLabel()->text(), QStringLiteral("No models match this filter."));

    // One row is shorter than the minimum; forty rows are cut at the maximum.
    view->uiState()->selectedCategory = ZunoAIModelFilterCategory::all;
    // With the category back to all, "doc fast" leaves one row, and the list height is held at its
    // minimum instead of shrinking to that row.
    section->searchField()->setText(QStringLiteral("doc fast"));
    ASSERT_EQ(section->listModel()->rowCount(), 1);
    EXPECT_EQ(section->listView()->height(), ZunoAIAllModelsSection::kMinimumListHeight);

    // With the full catalog loaded the list's height stops at its maximum and the rest scrolls.
    LoadedCatalog catalog;
    const auto full = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), catalog.servers.store());
    full->uiState()->showAllModels = true;
    full->show();
    full->resync();
    EXPECT_EQ(full->allModelsSection()->listView()->height(), ZunoAIAllModelsSection::kMaximumListHeight);
}

TEST(ZunoAIUnifiedSettingsCard, RowPaintsSelectionInTheAccent)
{
    // The host paints a black background and takes ownership of the released card pointer.
    DesignProbe::Host host(Qt::black);
    // The host owns the card.
    ZunoAIUnifiedSettingsCard *view = host.place(
        card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits, std::nullopt, QStringLiteral("quarnwell-auto")),
            nullptr)
            .release(),
        QSize(560, 1000));
    view->uiState()->showAllModels = true;
    view->resync();
    // Pending events and the item layout are processed before the grab, so the rows are painted in
    // their final places.
    QApplication::processEvents();
    QListView *list = view->allModelsSection()->listView();
    list->doItemsLayout();
    QApplication::processEvents();
    const QImage image = host.grab();
    // Maps a point offset from a row's top-left corner in the list viewport into card coordinates
    // and reads that pixel from the grabbed image.
    const auto probe = [&](int row, int dx, int dy) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        const QPoint inView = list->viewport()->mapTo(view, rect.topLeft() + QPoint(dx, dy));
        return DesignProbe::at(image, inView.x(), inView.y());
    };
    // Row 0 (the router) is selected: an accent border at 0.8 and a surface3 fill; row 1 is glass.
    ASSERT_TRUE(view->allModelsSection()->listModel()->isSelected(0));
    // Row 0 is sampled kListPadding below its rect's top, where its card's border is.
    const int card1Top = ZunoModelRowDelegate::kListPadding;
    const QColor border = probe(0, 40, card1Top);
    // The border's blue must lie within 40 of 0.8 × 255 = 204, so between 164 and 244.
    EXPECT_NEAR(border.blue(), 0.8 * 255, 40) << border.name().toStdString();
    EXPECT_LT(border.red(), border.blue());
    const QColor fill = probe(0, 200, card1Top + 30);
    const QColor plainFill = probe(1, 200, 30);
    EXPECT_GT(fill.green(), plainFill.green()) << "surface3 is lighter than surface1";
    const QColor plainBorder = probe(1, 40, 0);
    // An unselected border has red within 3 of blue, a grey tone rather than the accent.
    EXPECT_NEAR(plainBorder.red(), plainBorder.blue(), 3) << "an unselected border is white glass";
}

TEST(ZunoAIUnifiedSettingsCard, TurkishCardSaysComputerNotMac)
{
    LoadedCatalog catalog;
    const auto view
        = card(ZunoAIConfig(ZunoAIProvider::ollamaLocal), catalog.servers.store(), ZunoLanguage::tr);
    view->uiState()->showAllModels = true;
    view->resync();
    QStringList texts;
    // Gathers every text a user might see: labels, tile titles, badges, hints and model names, row
    // summaries and names, disclosure titles and the search placeholder.
    for (const QLabel *label : view->findChildren<QLabel *>())
        texts.append(label->text());
    for (const ZunoQuickPickTile *tile : view->quickPickTiles())
        texts << tile->content().title << tile->badgeText() << tile->content().hint
              << tile->content().modelName;
    for (const ZunoUnifiedModelRowItem &row : view->rows())
        texts << row.summaryText << row.displayName;
    texts << view->allModelsDisclosure()->title() << view->ownKeyDisclosure()->title()
          << view->advancedDisclosure()->title()
          << view->allModelsSection()->searchField()->placeholderText();
    const QString all = texts.join(QLatin1Char('\n'));
    // "Mac" is checked case-sensitively, anywhere in the joined text.
    EXPECT_FALSE(all.contains(QStringLiteral("Mac"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Bu bilgisayarda hazır")));
    EXPECT_TRUE(
        all.contains(QStringLiteral("Bu bilgisayarda yerel olarak kurulu (ollama). %100 çevrimdışı.")));
}

TEST(ZunoAIUnifiedSettingsCard, ShowingRefreshesTheAccountThenTheCatalog)
{
    // A temporary home and a fake gateway give the account manager its own file and a server to
    // refresh against.
    ZunoTestHome home;
    ZunoFakeGateway gateway;
    const auto manager = std::make_shared<ZunoCreditsAccountManager>(
        home.filePath("account"), std::nullopt, gateway.baseURL());
    ZunoCreditsAccountStore credits(manager);
    ZunoFakeAIServers servers;
    ZunoAIModelCatalogStore *catalog = servers.store();

    // Starts and ends of each store's refresh, in the order they happen.
    QStringList events;
    bool refreshing = false;
    bool syncing = false;
    // Only changes of isRefreshing are recorded, so repeated stateChanged signals with the same
    // flag add nothing.
    QObject::connect(&credits, &ZunoCreditsAccountStore::stateChanged, [&] {
        if (credits.isRefreshing() != refreshing)
            events.append(
                credits.isRefreshing() ? QStringLiteral("credits…") : QStringLiteral("credits done"));
        refreshing = credits.isRefreshing();
    });
    QObject::connect(catalog, &ZunoAIModelCatalogStore::stateChanged, [&] {
        if (catalog->isSyncing() != syncing)
            events.append(catalog->isSyncing() ? QStringLiteral("catalog…") : QStringLiteral("catalog done"));
        syncing = catalog->isSyncing();
    });

    ZunoAIUnifiedSettingsCard view(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), noKeys(), kAccent,
        ZunoLanguage::en, &credits, catalog);
    // Building the card starts no refresh; showing it does, the account first and then the
    // catalog.
    EXPECT_TRUE(events.isEmpty()) << "nothing runs before the card shows";
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 4 && !syncing; }, zunoTestMs(kWait)))
        << events.join(", ").toStdString();
    EXPECT_EQ(events,
        QStringList({ QStringLiteral("credits…"), QStringLiteral("credits done"), QStringLiteral("catalog…"),
            QStringLiteral("catalog done") }));
    EXPECT_EQ(view.rows().size(), ZunoFakeAIServers::kTestRowCount) << "the card follows the store";

    // Hidden before the account refresh ends, the card starts no catalog refresh: the gateway holds its
    // answers, so the refresh that the show waits for is surely in flight when the card hides.
    view.hide();
    // With a saved token and the gateway holding its answers, this refresh stays in flight until
    // holdAnswers(false).
    manager->saveToken(QString::fromLatin1(ZunoFakeGateway::kToken));
    gateway.holdAnswers(true);
    credits.refresh();
    ASSERT_TRUE(credits.isRefreshing());
    events.clear();
    ZunoAIUnifiedSettingsCard second(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), noKeys(), kAccent,
        ZunoLanguage::en, &credits, catalog);
    // Shown and hidden within one event loop pass, while the account refresh is still held.
    second.show();
    QApplication::processEvents();
    second.hide();
    gateway.holdAnswers(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !credits.isRefreshing(); }, zunoTestMs(kWait)));
    // Two passes of the event loop give any queued catalog refresh its chance to start before the
    // test checks it did not.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(events, QStringList { QStringLiteral("credits done") });

    // Shown while that refresh runs, the card refreshes the catalog once it has ended.
    gateway.holdAnswers(true);
    credits.refresh();
    events.clear();
    // Shown while the held refresh runs: nothing new may start until the account refresh ends,
    // then the catalog refresh follows it.
    second.show();
    QApplication::processEvents();
    EXPECT_TRUE(events.isEmpty()) << events.join(", ").toStdString();
    gateway.holdAnswers(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 3 && !syncing; }, zunoTestMs(kWait)))
        << events.join(", ").toStdString();
    EXPECT_EQ(events,
        QStringList(
            { QStringLiteral("credits done"), QStringLiteral("catalog…"), QStringLiteral("catalog done") }));
}

TEST(ZunoAIUnifiedSettingsCard, ProviderTileSetsTheModelListCategory)
{
    LoadedCatalog catalog;
    const auto loaded = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), catalog.servers.store());
    const auto empty = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), nullptr);
    struct Case {
        ZunoAIUnifiedSettingsCard *view;
        ZunoAIProvider provider;
        ZunoAIModelFilterCategory category;
    };
    const Case cases[] = {
        { loaded.get(), ZunoAIProvider::openAI, ZunoAIModelFilterCategory::cloud },
        { loaded.get(), ZunoAIProvider::quarnwellCredits, ZunoAIModelFilterCategory::quarnwell },
        { loaded.get(), ZunoAIProvider::ollamaLocal, ZunoAIModelFilterCategory::installed },
        { empty.get(), ZunoAIProvider::ollamaLocal, ZunoAIModelFilterCategory::local },
        { empty.get(), ZunoAIProvider::openAI, ZunoAIModelFilterCategory::cloud },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.category).toStdString());
        // Connections tied to context end when it is destroyed at the end of each pass, so edits
        // from one case never reach the next case's vector.
        QObject context;
        std::vector<ZunoAIConfig> edits;
        QObject::connect(c.view, &ZunoAIUnifiedSettingsCard::configEdited, &context,
            [&edits](const ZunoAIConfig &config) { edits.push_back(config); });
        // Setting vision first shows that selectProvider overwrote the category. The Ollama cases
        // differ by store: the loaded catalog gives installed, the empty one gives local.
        c.view->uiState()->selectedCategory = ZunoAIModelFilterCategory::vision;
        c.view->providerSection()->selectProvider(c.provider);
        EXPECT_EQ(c.view->uiState()->selectedCategory, c.category);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_EQ(edits.back().provider, c.provider);
        EXPECT_EQ(c.view->config(), edits.back());
    }
}

TEST(ZunoAIUnifiedSettingsCard, SectionsEditTheCardsConfigAndFollowIt)
{
    LoadedCatalog catalog;
    const auto view = card(ZunoAIConfig(ZunoAIProvider::openAI), catalog.servers.store());
    EditRecorder edits(*view);
    QLineEdit *endpoint = view->advancedSection()->endpointField();
    endpoint->setText(QStringLiteral("https://api.acme.test/v1"));
    // setText does not emit textEdited, so the signal is emitted by hand to act as a user's edit.
    emit endpoint->textEdited(endpoint->text());
    ASSERT_EQ(edits.configs.size(), 1u);
    EXPECT_EQ(view->config().endpointURL, QStringLiteral("https://api.acme.test/v1"));
    // The provider section follows the card's config: the key is now kept for the new origin.
    EXPECT_EQ(view->providerSection()->origin(), QStringLiteral("https://api.acme.test"));
    EXPECT_TRUE(view->advancedSection()->catalogLine()->text().contains(
        QStringLiteral("%1 models").arg(ZunoFakeAIServers::kTestRowCount)));
}

TEST(ZunoAIUnifiedSettingsCard, CreditsSectionOnlyWithAStoreAndNoForeignKeychainWords)
{
    // Without a credits store the card has no credits section at all.
    EXPECT_FALSE(card(ZunoAIConfig(ZunoAIProvider::openAI), nullptr)->creditsSection());
    ZunoTestHome home;
    ZunoFakeGateway gateway;
    const auto manager = std::make_shared<ZunoCreditsAccountManager>(
        home.filePath("account"), std::nullopt, gateway.baseURL());
    ZunoCreditsAccountStore credits(manager);
    for (const ZunoLanguage language : { ZunoLanguage::en, ZunoLanguage::tr }) {
        ZunoAIUnifiedSettingsCard view(
            ZunoAIConfig(ZunoAIProvider::openAI), noKeys(), kAccent, language, &credits, nullptr);
        ASSERT_TRUE(view.creditsSection());
        EXPECT_TRUE(view.creditsSection()->isVisibleTo(&view));
        // The fresh home holds no token, so the account is signed out and the section shows its
        // not-connected badge.
        EXPECT_TRUE(view.creditsSection()->notConnectedBadge()) << "signed out";
        // Both sections are opened through uiState and a resync so their texts are included in the
        // scan.
        view.uiState()->showOwnKeySection = true;
        view.uiState()->showAdvancedSettings = true;
        view.resync();
        EXPECT_TRUE(view.providerSection()->isVisibleTo(&view));
        EXPECT_TRUE(view.advancedSection()->isVisibleTo(&view));
        QStringList texts;
        for (const QLabel *label : view.findChildren<QLabel *>())
            texts << label->text();
        for (const QAbstractButton *button : view.findChildren<QAbstractButton *>())
            texts << button->text();
        for (const QLineEdit *field : view.findChildren<QLineEdit *>())
            texts << field->placeholderText();
        texts << view.ownKeyDisclosure()->title() << view.advancedDisclosure()->title();
        const QString all = texts.join(QLatin1Char('\n'));
        EXPECT_FALSE(all.contains(QStringLiteral("macOS"))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("Keychain"), Qt::CaseInsensitive)) << all.toStdString();
    }
}

TEST(ZunoAIUnifiedSettingsCard, TheKeyboardOpensTheListAndChoosesTheSecondModel)
{
    LoadedCatalog catalog;
    const auto view = card(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), catalog.servers.store());
    view->show();
    view->activateWindow();
    // Key events and focus need the window to be active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), zunoTestMs(5000)));
    EditRecorder edited(*view);
    ZunoDisclosureCard *disclosure = view->allModelsDisclosure();
    QListView *list = view->allModelsSection()->listView();

    // Tab in reading order: the disclosure's header opens with Space, and the list comes after it.
    int presses = 0;
    // Tabs at most 60 times, each from the focused widget or from the card. When the focused
    // header belongs to the collapsed disclosure, Space opens it, since the list can only take
    // focus once it is shown.
    for (; presses < 60 && QApplication::focusWidget() != list; ++presses) {
        QWidget *from = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (focused == disclosure->headerButton() && !disclosure->isExpanded())
            QTest::keyClick(focused, Qt::Key_Space);
    }
    ASSERT_EQ(QApplication::focusWidget(), list) << "after " << presses << " presses of Tab";
    EXPECT_TRUE(disclosure->isExpanded());
    EXPECT_TRUE(ZunoFocusRing::isVisible(list));
    ASSERT_GE(list->model()->rowCount(), 2);
    EXPECT_EQ(list->currentIndex().row(), 0);

    // Down moves the current row only; no config is written until Return.
    QTest::keyClick(list, Qt::Key_Down);
    const ZunoUnifiedModelRowItem second = view->allModelsSection()->listModel()->item(1);
    ASSERT_FALSE(view->isRowSelected(second));
    EXPECT_TRUE(edited.configs.empty());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(edited.configs.size(), 1u);
    EXPECT_TRUE(ZunoAIModelSelection::isRowSelected(second, edited.configs.back()));
    EXPECT_EQ(view->config(), edited.configs.back());
    // The list shows the choice, and the keyboard stays on the same row.
    EXPECT_TRUE(view->allModelsSection()->listModel()->isSelected(1));
    EXPECT_EQ(list->currentIndex().row(), 1);
    // Row 1's accessible text is its display name, and its description ends with "Chosen" once
    // chosen.
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(), second.displayName);
    EXPECT_TRUE(list->model()
                    ->index(1, 0)
                    .data(Qt::AccessibleDescriptionRole)
                    .toString()
                    .endsWith(QStringLiteral("Chosen")));

    // Space chooses too.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(edited.configs.size(), 2u);
    EXPECT_TRUE(view->allModelsSection()->listModel()->isSelected(0));
}

TEST(ZunoAIUnifiedSettingsCard, RowsKeepTheirPlacesWhenTheActiveNameChanges)
{
    LoadedCatalog catalog;
    const auto view = card(
        ZunoAIConfig(ZunoAIProvider::openAI, std::nullopt, QStringLiteral("gpt-5")), catalog.servers.store());
    view->show();
    // Delivers posted layout requests up to four times so nested layouts settle, then returns the
    // card-relative tops of the visible tiles and of both disclosures.
    const auto places = [&] {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<int> tops;
        for (ZunoQuickPickTile *tile : view->quickPickTiles()) {
            if (!tile->isHidden())
                tops.append(tile->mapTo(view.get(), QPoint()).y());
        }
        tops.append(view->allModelsDisclosure()->mapTo(view.get(), QPoint()).y());
        tops.append(view->ownKeyDisclosure()->mapTo(view.get(), QPoint()).y());
        return tops;
    };
    const QList<int> shortName = places();
    EXPECT_EQ(view->activeChip()->text(), QStringLiteral("Active: GPT-5"));

    // The chip's much longer text must not move any tile or disclosure.
    view->setConfig(
        ZunoAIConfig(ZunoAIProvider::quarnwellCredits, std::nullopt, QStringLiteral("quarnwell-auto")));
    EXPECT_EQ(view->activeChip()->text(), QStringLiteral("Active: Quarnwell Auto (Smart Cost Router)"));
    EXPECT_EQ(places(), shortName);
    // A name too long for its slot is cut short inside the card, and the tooltip keeps it whole.
    view->setConfig(ZunoAIConfig(ZunoAIProvider::ollamaLocal, std::nullopt,
        QStringLiteral("an-unusually-long-local-model-name-that-no-chip-could-hold:latest")));
    EXPECT_EQ(places(), shortName);
    // The chip's rectangle in card coordinates stays inside the card: the long name is shortened
    // there, and the tooltip keeps the whole name.
    const QRect chip(view->activeChip()->mapTo(view.get(), QPoint()), view->activeChip()->size());
    EXPECT_TRUE(view->rect().contains(chip));
    EXPECT_EQ(view->activeChip()->toolTip(),
        QStringLiteral("Active: an-unusually-long-local-model-name-that-no-chip-could-hold:latest"));
}

TEST(ZunoAIUnifiedSettingsCard, TheModelListTakesTheWheelInsideTheScrollingPage)
{
    LoadedCatalog catalog;
    // As the settings window holds it: the card on a page that scrolls, in a window shorter than both.
    QWidget window;
    // page and view get their owners through the layouts; window owns the scroll area and, through
    // it, the rest.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    auto *view = new ZunoAIUnifiedSettingsCard(ZunoAIConfig(ZunoAIProvider::quarnwellCredits), noKeys(),
        kAccent, ZunoLanguage::en, nullptr, catalog.servers.store());
    pageLayout->addWidget(view);
    // More settings below the card.
    pageLayout->addSpacing(400);
    QScrollArea *area = zunoGlassScrollArea(page);
    auto *windowLayout = new QVBoxLayout(&window);
    windowLayout->addWidget(area);
    window.resize(600, 450);
    window.show();
    QTest::mouseClick(view->allModelsDisclosure()->headerButton(), Qt::LeftButton);
    QApplication::processEvents();
    QListView *list = view->allModelsSection()->listView();
    QScrollBar *rows = list->verticalScrollBar();
    QScrollBar *pageBar = area->verticalScrollBar();
    // The page scrolled down until the list's top meets the window's.
    pageBar->setValue(list->mapTo(page, QPoint()).y());
    QApplication::processEvents();
    ASSERT_GT(rows->maximum(), 0) << "the list has more rows than it shows";
    ASSERT_GT(pageBar->maximum(), pageBar->value()) << "the page can scroll down too";
    const QImage before = list->viewport()->grab().toImage();

    // Down over the list moves its rows, not the page.
    const int pageAt = pageBar->value();
    // A wheel turn down over the list scrolls its rows while the page stays at pageAt.
    zunoWheelOver(list, -1);
    EXPECT_GT(rows->value(), 0);
    EXPECT_EQ(pageBar->value(), pageAt);
    EXPECT_NE(list->viewport()->grab().toImage(), before) << "the rows on screen changed";
    // Back up to its top, then one more turn up: the list has nowhere to go, so the page moves.
    zunoWheelOver(list, 1);
    ASSERT_EQ(rows->value(), 0);
    ASSERT_GT(pageBar->value(), 0) << "the page is not at its top";
    // With the rows at their top the next turn up goes to the page, which moves above pageAt.
    zunoWheelOver(list, 1);
    EXPECT_EQ(rows->value(), 0);
    EXPECT_LT(pageBar->value(), pageAt);
}
