// State, start-up and saving of the studio view model.
#include "CamStudioViewModel.h"

#include "CamDocumentMerge.h"
#include "CamSaturating.h"
#include "CamStudioDocumentWriter.h"
#include "CamStudioRecorderFailureText.h"
#include "CameraDeviceDirectory.h"
#include "VoiceActivityMonitorService.h"
#include "ZunoAppLogger.h"
#include "ZunoDefaults.h"
#include "ZunoLogFolder.h"
#include "ZunoMainThread.h"
#include "ZunoText.h"

#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <future>

namespace {

// How long a quit's save still waits for the writer's own verdict once its time ran out.
constexpr std::chrono::milliseconds kQuitVerdictGrace { 200 };

// Assigns and reports whether the value really changed.
template <typename T> bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

CamStudioViewModel::CamStudioViewModel(CamStudioServices services, QObject *parent)
    : QObject(parent)
    , m_language(ZunoLanguages::current())
    , m_services(std::move(services))
    , m_microphoneQueue(QStringLiteral("com.quarnwell.zunocam.microphone"))
    , m_diskQueue(QStringLiteral("com.quarnwell.zunocam.disk"))
{
    // Step 1: starting values (the members' initialisers), language and launch at login as they are now.
    m_launchAtLogin = m_services.system->isLaunchAtLoginEnabled();
    // Steps 2 to 6 built the services of the bundle; the pacing engine, panels and timers start empty.

    const std::shared_ptr<ZunoAppLogger> logger = m_services.logger;
    m_services.store->setMessageHandler([logger](CamScriptStore::MessageLevel level, const QString &message) {
        logger->log(level == CamScriptStore::MessageLevel::error ? ZunoLogLevel::error : ZunoLogLevel::warn,
            kLifecycleCategory, message);
    });
    m_writer = std::make_unique<CamStudioDocumentWriter>(*m_services.store,
        [this](const CamScriptStore::SaveResult &result, const CamPersistedPayload &saved) {
            // Posted while the writer is alive, and the destructor joins the writer first.
            std::vector<TeleprompterScript> savedScripts;
            if (result.tookInOthers)
                savedScripts = saved.scripts;
            ZunoMainThread::post(this, [this, result, savedScripts = std::move(savedScripts)] {
                handleSaveResult(result, savedScripts);
            });
        });

    // Steps 7 to 10: the document, read once. An empty script list falls back to the samples, unsaved.
    CamPersistedPayload document = m_services.store->load();
    m_storedScripts = m_services.store->storedScripts();
    m_scripts = document.scripts.empty() ? TeleprompterScript::sampleScripts() : std::move(document.scripts);
    m_scriptList.update(m_scripts);
    if (!m_scripts.empty())
        m_selectedScriptID = m_scripts.front().id;
    m_teleprompter = document.teleprompter;
    m_camera = document.camera;
    m_overlayMode = document.overlayMode;
    // An unreadable document was set aside by the load (and logged by the store): said by a notice
    // that stays until the user closes it, so it is seen whenever the window comes up.
    if (const std::optional<QString> rescued = m_services.store->rescuedFileURL())
        showRescuedDocument(*rescued);

    // Step 11: the cameras.
    m_availableCameras = m_services.cameraDevices->devices();
    if (!m_availableCameras.isEmpty())
        m_selectedCameraID = m_availableCameras.front().id;

    // Step 12: the remote's address for the stored port, bounded for display only; the server says
    // where it can be reached (a loopback-only one at 127.0.0.1 alone).
    m_remoteServerURL = m_services.remote->addressFor(
        static_cast<quint16>(CamSaturating::clampedToInt(m_teleprompter.remoteControlPort, 1024, 65535)));

    // Step 13.
    m_services.camera->updateAdjustments(m_camera);
    m_services.camera->attachRecorder(m_services.recorder);

    // Step 14: frames and levels cross to the main thread through one-slot hand-overs.
    m_frameHandOver = CamStudioHandOver<QImage>::make(this, [this](QImage frame) {
        m_latestCameraFrame = std::move(frame);
        emit frameChanged();
    });
    m_voiceHandOver = CamStudioHandOver<double>::make(this, [this](double level) {
        if (assign(m_liveVoiceRMS, level))
            emit voiceLevelChanged();
    });
    m_services.camera->setOnFrame(
        [handOver = m_frameHandOver](const QImage &frame) { handOver->put(frame); });
    m_services.voiceMonitor->setOnRMSLevel(
        [handOver = m_voiceHandOver](double level) { handOver->put(level); });

    // Steps 15 and 16.
    configureStudioProServices();
    registerHotkeys();

    // A language chosen anywhere (the settings tab's picker) keeps the studio in step.
    m_languageObserver = ZunoNotificationCenter::shared().addObserver(
        QString::fromLatin1(ZunoLanguages::kLanguageDidChangeNotification), this,
        [this](const QString &, const QVariant &payload) {
            if (!payload.canConvert<ZunoLanguage>())
                return;
            const ZunoLanguage language = payload.value<ZunoLanguage>();
            if (ZunoMainThread::isMainThread())
                setLanguage(language);
            else
                ZunoMainThread::post(this, [this, language] { setLanguage(language); });
        });

    // A choice the settings file could not keep looks kept until the next start: said in the window.
    // Always through the event loop, so it is told in the language the same choice may have just set.
    m_settingsFailureObserver = ZunoNotificationCenter::shared().addObserver(
        QString::fromLatin1(ZunoDefaults::kWriteDidFailNotification), this,
        [this](const QString &, const QVariant &payload) {
            const QVariantMap failure = payload.toMap();
            ZunoMainThread::post(this, [this, failure] { showSettingNotKept(failure); });
        });

    // Step 17.
    m_services.logger->info(QStringLiteral("ZunoCam studio initialized (scripts=%1, cameras=%2, portrait=%3)")
                                .arg(m_scripts.size())
                                .arg(m_availableCameras.size())
                                .arg(rawValue(m_camera.portraitBackgroundMode)),
        kLifecycleCategory);
}

CamStudioViewModel::~CamStudioViewModel()
{
    ZunoNotificationCenter::shared().removeObserver(m_languageObserver);
    ZunoNotificationCenter::shared().removeObserver(m_settingsFailureObserver);
    m_frameHandOver->detach();
    m_voiceHandOver->detach();
    m_scrollTimer.reset();
    m_countdownTimer.reset();
    m_toastTimer.reset();
    m_recordingTimer.reset();
    // The camera first, so no frame reaches a recording being finished.
    m_services.camera->stop();
    m_services.remote->stop(true);
    VoiceActivityMonitorService *voiceMonitor = m_services.voiceMonitor.get();
    m_microphoneQueue.async([voiceMonitor] { voiceMonitor->stop(); });
    m_microphoneQueue.stop();
    m_writer.reset();
    // A save under way is finished (the user asked for it); what it posts back finds no view model.
    m_diskQueue.stop();
}

void CamStudioViewModel::setSelectedScriptID(const std::optional<QUuid> &id)
{
    if (assign(m_selectedScriptID, id))
        emit selectedScriptChanged();
}

void CamStudioViewModel::setSelectedTab(CamStudioTab tab)
{
    if (assign(m_selectedTab, tab))
        emit selectedTabChanged();
}

void CamStudioViewModel::setSelectedCameraID(const std::optional<QString> &id)
{
    if (assign(m_selectedCameraID, id))
        emit camerasChanged();
}

void CamStudioViewModel::setTeleprompter(const TeleprompterSettings &settings)
{
    if (assign(m_teleprompter, settings))
        emit teleprompterSettingsChanged();
}

void CamStudioViewModel::setCamera(const CameraAdjustments &adjustments)
{
    if (assign(m_camera, adjustments))
        emit cameraAdjustmentsChanged();
}

void CamStudioViewModel::setPrompterScrolling(bool scrolling)
{
    if (assign(m_isPrompterScrolling, scrolling))
        emit prompterStateChanged();
}

void CamStudioViewModel::setPrompterScrollOffset(double offset)
{
    if (assign(m_prompterScrollOffset, offset))
        emit prompterOffsetChanged();
}

void CamStudioViewModel::setLanguage(ZunoLanguage language)
{
    if (assign(m_language, language))
        emit languageChanged();
}

void CamStudioViewModel::setScripts(std::vector<TeleprompterScript> scripts)
{
    if (m_scripts == scripts)
        return;
    m_scripts = std::move(scripts);
    m_scriptList.update(m_scripts);
    emit scriptsChanged();
}

std::optional<std::size_t> CamStudioViewModel::activeScriptIndex() const
{
    return activeScriptIndex(m_scripts, m_selectedScriptID);
}

std::optional<std::size_t> CamStudioViewModel::activeScriptIndex(
    const std::vector<TeleprompterScript> &scripts, const std::optional<QUuid> &selectedID)
{
    if (selectedID) {
        for (std::size_t index = 0; index < scripts.size(); ++index) {
            if (scripts[index].id == *selectedID)
                return index;
        }
    }
    if (scripts.empty())
        return std::nullopt;
    return 0;
}

CamPersistedPayload CamStudioViewModel::document() const
{
    CamPersistedPayload payload;
    payload.scripts = m_scripts;
    payload.teleprompter = m_teleprompter;
    payload.camera = m_camera;
    payload.overlayMode = m_overlayMode;
    return payload;
}

void CamStudioViewModel::persist()
{
    m_writer->submit(document(), m_storedScripts);
}

bool CamStudioViewModel::flushDocument(std::chrono::milliseconds limit)
{
    return m_writer->flush(limit);
}

std::optional<QString> CamStudioViewModel::saveBeforeQuit(std::chrono::milliseconds limit)
{
    const auto begun = std::chrono::steady_clock::now();
    const auto end = begun + limit;
    // What a reason says is the time the quit waited, not the time it meant to.
    const auto waited = [begun] {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun)
                .count());
    };
    m_saveRetryTimer.reset();
    // With nothing left to save, a file replaced since is merged once more: an older build's save (told
    // by the mark gone) may lack scripts this studio shows, and they would be gone at the next start.
    // Any other change there is the user's or another studio's, and the merge writes nothing back.
    if (!m_writer->retry())
        m_writer->submitIfReplaced(document(), m_storedScripts);
    // What the disk queue writes (a snapshot, the autostart entry) shares the budget; it runs meanwhile.
    // A task the queue refuses drops its promise, which ends the wait.
    auto diskDone = std::make_shared<std::promise<void>>();
    std::future<void> diskWork = diskDone->get_future();
    m_diskQueue.async([diskDone] { diskDone->set_value(); });
    QStringList reasons;
    // A writer that gave its lock up at the same moment says why within moments. Past that, what is
    // not on disk is stopped, so the file holds what this says.
    if (!m_writer->flush(limit) && !m_writer->flushOrStop(kQuitVerdictGrace))
        reasons.append(QStringLiteral("the studio document was still being saved after %1 ms").arg(waited()));
    else if (const std::optional<QString> reason = m_writer->unsavedReason())
        reasons.append(*reason);
    if (diskWork.wait_until(end) == std::future_status::timeout)
        reasons.append(QStringLiteral("a snapshot or the autostart entry was still being written after %1 ms")
                           .arg(waited()));
    if (reasons.isEmpty())
        return std::nullopt;
    const QString reason = reasons.join(QStringLiteral("; "));
    m_services.logger->error(
        QStringLiteral("Quitting with unsaved changes: %1").arg(reason), kLifecycleCategory);
    return reason;
}

void CamStudioViewModel::handleSaveResult(
    const CamScriptStore::SaveResult &result, const std::vector<TeleprompterScript> &savedScripts)
{
    // Stopped by the quit, which said so: nothing to show, nothing to try again.
    if (result.stopped)
        return;
    // A document that the start could not move aside was moved by this save.
    if (result.rescuedFileURL && result.ok)
        showRescuedDocument(*result.rescuedFileURL);
    if (result.ok) {
        if (result.writtenByOlderBuild && !m_olderBuildTold) {
            m_olderBuildTold = true;
            m_services.logger->warn(
                QStringLiteral("The studio document was replaced by the save of an older ZunoCam build that "
                               "does not merge (the mark of merging saves was gone); the scripts it left out "
                               "are kept"),
                kLifecycleCategory);
            m_olderBuildNoticeShown = true;
            emit noticeChanged();
        }
        if (result.tookInOthers)
            takeInScripts(savedScripts, *result.stored);
        if (result.stored)
            m_storedScripts = result.stored;
        m_saveFailureShown = false;
        m_saveRetrySeconds = kSaveRetryFirstSeconds;
        m_saveRetryTimer.reset();
        return;
    }
    // The newest document stays pending in the writer: try again later, less often each time. A
    // change in between is saved at once, and a failure of it sets the next, longer wait.
    m_saveRetryTimer = m_services.clock->singleShot(m_saveRetrySeconds, [this] { m_writer->retry(); });
    m_saveRetrySeconds = std::min(m_saveRetrySeconds * 2, kSaveRetryMaxSeconds);
    // The store has logged the failure; the user hears of it once until a save succeeds again.
    if (m_saveFailureShown)
        return;
    m_saveFailureShown = true;
    showToast(text(QStringLiteral("Could not save your scripts and settings: %1"),
                  QStringLiteral("Senaryolar ve ayarlar kaydedilemedi: %1"))
                  .arg(zunoText(result.why, m_language)),
        true);
}

void CamStudioViewModel::takeInScripts(
    const std::vector<TeleprompterScript> &saved, const std::vector<TeleprompterScript> &stored)
{
    // What changed here since that save stays; the file's changes from outside (another studio, the
    // user's own edit, a sync) come in.
    const std::size_t before = m_scripts.size();
    setScripts(CamDocumentMerge::scripts(saved, m_scripts, stored));
    // The selected script deleted there: the first one is selected, as after a delete here.
    if (m_selectedScriptID
        && std::none_of(m_scripts.begin(), m_scripts.end(),
            [this](const TeleprompterScript &script) { return script.id == *m_selectedScriptID; }))
        setSelectedScriptID(m_scripts.empty() ? std::nullopt : std::optional<QUuid>(m_scripts.front().id));
    m_services.logger->info(
        QStringLiteral("Took in script changes made outside this studio (%1 scripts, were %2)")
            .arg(m_scripts.size())
            .arg(before),
        kLifecycleCategory);
}

void CamStudioViewModel::showSettingNotKept(const QVariantMap &failure)
{
    const int error = failure.value(QStringLiteral("error")).toInt();
    const QString refused = failure.value(QStringLiteral("refused")).toString();
    QString cause;
    if (!refused.isEmpty())
        cause = text(QStringLiteral("%1 is not a regular file"), QStringLiteral("%1 normal bir dosya değil"))
                    .arg(refused);
    else if (error == EWOULDBLOCK)
        cause = text(QStringLiteral("another program kept the settings file busy"),
            QStringLiteral("başka bir program ayar dosyasını meşgul tuttu"));
    else if (error != 0)
        cause = CamStudioRecorderFailureText::systemReason(error, m_language);
    else if (const ZunoWords words = failure.value(QStringLiteral("words")).value<ZunoWords>();
             !words.isEmpty())
        cause = zunoText(words, m_language);
    else
        cause = failure.value(QStringLiteral("reason")).toString();
    showToast(text(QStringLiteral("Your choice could not be saved: %1"),
                  QStringLiteral("Seçiminiz kaydedilemedi: %1"))
                  .arg(cause),
        true);
}

void CamStudioViewModel::showRescuedDocument(const QString &fileURL)
{
    if (assign(m_rescuedDocumentURL, std::optional<QString>(fileURL)))
        emit noticeChanged();
}

std::optional<QString> CamStudioViewModel::noticeMessage() const
{
    if (m_rescuedDocumentURL)
        return text(
            QStringLiteral("Your saved scripts and settings could not be read. They were kept as %1."),
            QStringLiteral("Kayıtlı senaryolar ve ayarlar okunamadı. %1 olarak saklandı."))
            .arg(*m_rescuedDocumentURL);
    if (m_olderBuildNoticeShown)
        return text(
            QStringLiteral("An older version of ZunoCam saved these scripts and settings (in another "
                           "session, or on another computer whose copy came here by a sync or a backup). "
                           "Scripts missing from its save are kept here, so a script deleted there stays "
                           "here. Update or quit that version."),
            QStringLiteral("Daha eski bir ZunoCam sürümü bu senaryoları ve ayarları kaydetti (başka bir "
                           "oturumda ya da kopyası eşitleme veya yedekle buraya gelen başka bir "
                           "bilgisayarda). Onun kaydında eksik olan senaryolar burada korunur; orada "
                           "silinen bir senaryo da burada kalır. O sürümü güncelleyin ya da kapatın."));
    return std::nullopt;
}

void CamStudioViewModel::dismissNotice()
{
    if (assign(m_rescuedDocumentURL, std::optional<QString>())
        || std::exchange(m_olderBuildNoticeShown, false))
        emit noticeChanged();
}

void CamStudioViewModel::showToast(const QString &message, bool isError)
{
    setToast(message, isError);
    m_toastTimer
        = m_services.clock->singleShot(kToastSeconds, [this] { setToast(std::nullopt, m_toastIsError); });
}

void CamStudioViewModel::setToast(const std::optional<QString> &message, bool isError)
{
    const bool messageChanged = assign(m_toastMessage, message);
    const bool flagChanged = assign(m_toastIsError, isError);
    if (messageChanged || flagChanged)
        emit toastChanged();
}

QString CamStudioViewModel::text(const QString &en, const QString &tr) const
{
    return zunoText(en, tr, m_language);
}
