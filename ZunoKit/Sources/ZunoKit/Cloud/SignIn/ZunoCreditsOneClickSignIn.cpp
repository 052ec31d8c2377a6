// The browser half of the account manager: the one-click sign-in through a loopback callback.

#include "ZunoCreditsAccountManager.h"

#include "ZunoCreditsError.h"
#include "ZunoDesktopServices.h"
#include "ZunoLoopbackHTTP.h"
#include "ZunoMainThread.h"
#include "ZunoPKCECrypto.h"
#include "ZunoServiceURL.h"
#include "ZunoText.h"
#include "ZunoWebURL.h"

#include <QUrlQuery>

#include <mutex>
#include <unistd.h>

namespace {

// One hook for the whole process; this mutex guards it, so `setSharedStoreSync` may run on any
// thread while a sign-in copies it.
std::mutex &syncMutex()
{
    static std::mutex mutex;
    return mutex;
}

ZunoCreditsAccountManager::SharedStoreSync &syncHook()
{
    static ZunoCreditsAccountManager::SharedStoreSync hook;
    return hook;
}

// The listener, the cancel signal and the browser's connection, closed on every way out.
struct SignInResources {
    int listenFD = -1;
    int clientFD = -1;
    ZunoLoopbackCancelSignal cancel;

    // A descriptor of -1 was never opened, so a throw at any step closes only what exists; the
    // browser's connection closes before the listener.
    ~SignInResources()
    {
        if (clientFD >= 0)
            ::close(clientFD);
        if (listenFD >= 0)
            ::close(listenFD);
        cancel.close();
    }
};

} // namespace

void ZunoCreditsAccountManager::setSharedStoreSync(SharedStoreSync sync)
{
    std::lock_guard lock(syncMutex());
    syncHook() = std::move(sync);
}

QString ZunoCreditsAccountManager::startOneClickSignIn(const QString &portalBase, double timeoutSeconds,
    bool openBrowser, bool syncSharedStore, const std::function<void(const QUrl &)> &onConnectURLReady,
    std::stop_token stop) const
{
    // The verifier stays in this call and only its SHA-256 challenge goes into the URL;
    // `redeemConnectCode` later sends the verifier with the code.
    const QString verifier = ZunoPKCECrypto::randomBase64URL(32);
    const QString challenge = ZunoPKCECrypto::sha256Base64URL(verifier);
    const QString state = ZunoPKCECrypto::randomBase64URL(16);
    SignInResources resources;
    // `resources` takes the descriptor at once, so any later throw closes it; `redirect_uri` names
    // this ephemeral port so the browser's callback reaches this listener.
    const auto [listenFD, port] = ZunoLoopbackHTTP::bindEphemeralLoopback();
    resources.listenFD = listenFD;

    QUrlQuery query;
    query.addQueryItem(
        QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:") + QString::number(port));
    query.addQueryItem(QStringLiteral("code_challenge"), challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("client"), currentAppHeader());
    const std::optional<QUrl> connectURL = ZunoWebURL::parse(ZunoServiceURL::withoutEdgeSlashes(portalBase)
        + QStringLiteral("/baglan?") + query.toString(QUrl::FullyEncoded));
    // A portal base that does not form a URL throws before the browser is opened or the listener
    // waits.
    if (!connectURL)
        throw ZunoCreditsError::invalidGatewayURL();

    if (onConnectURLReady)
        onConnectURLReady(*connectURL);
    if (openBrowser) {
        // Opening the browser is posted to the main thread to run later, so the URL is copied into
        // the lambda rather than referenced.
        ZunoMainThread::post(nullptr, [url = *connectURL] { ZunoDesktopServices::shared()->openUrl(url); });
    }

    ZunoLoopbackCallbackHit hit;
    {
        // Scoped to the accept loop only: a stop request while waiting cancels it, one already
        // made cancels at once, and after this block a stop no longer touches the cancel signal.
        std::stop_callback onStop(stop, [&resources] { resources.cancel.cancel(); });
        hit = ZunoLoopbackHTTP::blockingAcceptLoop(
            resources.listenFD, state, timeoutSeconds, resources.cancel);
    }
    // Kept so the response pages below write to this connection and the destructor closes it.
    resources.clientFD = hit.clientFD;

    const ZunoLanguage language = ZunoLanguages::current();
    const auto refuse = [&resources](const QString &title, const QString &message) {
        ZunoLoopbackHTTP::writeRawResponse(resources.clientFD,
            ZunoLoopbackHTTP::resultResponse(400, QStringLiteral("#ff647c"), title, message));
    };
    const auto refuseCode = [&] {
        refuse(zunoText(QStringLiteral("Connection code expired or invalid"),
                   QStringLiteral("Bağlantı kodu geçersiz veya süresi doldu"), language),
            zunoText(QStringLiteral("Please return to your Quarnwell app and click Connect again."),
                QStringLiteral("Lütfen Quarnwell uygulamanıza dönüp yeniden Bağlan düğmesine tıklayın."),
                language));
    };
    QString token;
    // On any failure the browser gets a page and the error is rethrown unchanged: `tokenNotSaved`
    // shows why the sign-in was not kept, every other error the expired-or-invalid code page.
    try {
        token = redeemConnectCode(hit.code, verifier, stop);
    } catch (const ZunoCreditsError &error) {
        // The code was good, but this computer could not keep the sign-in: the page says that, and why.
        if (error.kind() == ZunoCreditsError::Kind::tokenNotSaved)
            refuse(zunoText(QStringLiteral("Sign-in not saved on this computer"),
                       QStringLiteral("Oturum bu bilgisayara kaydedilemedi"), language),
                error.description(language));
        else
            refuseCode();
        throw;
    } catch (...) {
        refuseCode();
        throw;
    }
    // The success page goes out only after the code was redeemed and the token returned.
    ZunoLoopbackHTTP::writeRawResponse(resources.clientFD,
        ZunoLoopbackHTTP::resultResponse(200, QStringLiteral("#3ee6a8"),
            zunoText(QStringLiteral("✓ Quarnwell Account Connected"),
                QStringLiteral("✓ Quarnwell Hesabı Bağlandı"), language),
            zunoText(QStringLiteral("Your shared credits are ready across all Quarnwell apps. You can close "
                                    "this browser tab."),
                QStringLiteral(
                    "Ortak kredileriniz tüm Quarnwell uygulamalarında kullanıma hazır. Bu tarayıcı sekmesini "
                    "kapatabilirsiniz."),
                language)));
    // The hook is copied under the lock and called outside it, so a long sync never blocks
    // `setSharedStoreSync`; an empty hook is skipped.
    if (syncSharedStore) {
        SharedStoreSync sync;
        {
            std::lock_guard lock(syncMutex());
            sync = syncHook();
        }
        if (sync)
            sync(stop);
    }
    return token;
}
