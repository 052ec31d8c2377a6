/*
 * Builds feedback requests for a desktop app, either as a web page address opened in the browser
 * or as a multipart POST submitted directly. Both paths resolve the same base URL and describe the
 * host OS from os-release, with the kernel version as fallback. `submit` runs in a fixed order: it
 * validates the input, checks that the endpoint is a web address, builds the form fields and body,
 * and sends them through the given session. It then reads the bounded JSON reply into a receipt,
 * or throws a `ZunoFeedbackError`. Clipboard images are turned into PNG screenshots on the main
 * thread, and those screenshots are what `submit` later attaches.
 */
#include "ZunoFeedbackService.h"

#include "ZunoBoundedJson.h"
#include "ZunoDesktopServices.h"
#include "ZunoGraphemes.h"
#include "ZunoHttpError.h"
#include "ZunoHttpErrorBody.h"
#include "ZunoHttpErrorText.h"
#include "ZunoMainThread.h"
#include "ZunoServiceURL.h"
#include "ZunoText.h"
#include "ZunoWebURL.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSysInfo>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <limits>

namespace {

// One value of an os-release file, unquoted.
QString osReleaseValue(const QByteArray &contents, const QByteArray &key)
{
    // The first line whose trimmed text starts with "KEY=" wins; because the match is at the line
    // start, "PRETTY_NAME=" never matches the key "NAME".
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(key + '='))
            continue;
        QByteArray value = line.mid(key.size() + 1).trimmed();
        // Quotes come off only when both ends hold the same quote and there are at least two
        // bytes, so `NAME="Example OS"` gives "Example OS" while a lone `"` stays as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value).trimmed();
    }
    // An absent key gives an empty string, which callers treat as "not known".
    return {};
}

std::optional<QByteArray> encodedPNG(const QImage &image)
{
    // A null image or a failed encode gives no value, so the caller moves on to its next source.
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// The clipboard's image as PNG bytes: PNG data as it is, else any image Qt can decode.
std::optional<QByteArray> clipboardPNG(const QMimeData &mime)
{
    // PNG bytes already on the clipboard are passed on unchanged rather than decoded and encoded
    // again.
    const QByteArray png = mime.data(QStringLiteral("image/png"));
    if (!png.isEmpty())
        return png;
    if (mime.hasImage()) {
        if (auto encoded = encodedPNG(qvariant_cast<QImage>(mime.imageData())))
            return encoded;
    }
    for (const QString &format : mime.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        if (auto encoded = encodedPNG(QImage::fromData(mime.data(format))))
            return encoded;
    }
    return std::nullopt;
}

QByteArray formPartHeader(const QString &boundary, const QByteArray &disposition)
{
    // Only the boundary line and the disposition header are emitted, ending in one CRLF; the
    // caller adds a blank line or a Content-Type line before the part's data.
    return "--" + boundary.toUtf8() + "\r\nContent-Disposition: form-data; " + disposition + "\r\n";
}

// A reply field of the expected type, else none.
std::optional<QString> stringField(const nlohmann::json &object, const char *key)
{
    // A value of another type, such as a number under "message", counts as absent, so the caller's
    // default applies.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

std::optional<int> integerField(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    // Floating values such as 3.5 are rejected even when the field is present.
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    // Unsigned values are read as uint64 and range-checked on their own, since they may exceed
    // what a signed read can hold; 3000000000, for example, is above INT_MAX and gives no value.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<int>::max()))
            return std::nullopt;
        return int(value);
    }
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

// Read within the reply's own cap, which bounds its count of values too.
nlohmann::json parsedObject(const QByteArray &body)
{
    nlohmann::json json = ZunoBoundedJson::parse(body, ZunoFeedbackService::kMaxReplyBytes);
    // Anything but an object becomes JSON null, on which `find` returns `end()`, so every field
    // read below falls back to its default.
    return json.is_object() ? json : nlohmann::json();
}

} // namespace

QString ZunoFeedbackService::resolvedBaseURL(const std::optional<QString> &override)
{
    // Override, environment variable, defaults key and built-in default all go to
    // `ZunoServiceURL::resolve`, and trailing slashes are trimmed, so the paths appended later can
    // start with their own "/".
    return ZunoServiceURL::resolve(override, kBaseURLEnvironmentVariable,
        QString::fromLatin1(kBaseURLDefaultsKey), QString::fromLatin1(kDefaultBaseURL),
        ZunoServiceURL::Trimming::whiteSpaceAndSlashes);
}

QString ZunoFeedbackService::resolvedCurrentAppName(const ZunoBundle &bundle, const QString &fallback)
{
    // The display name is tried before the bundle name; values that are not strings, or that are
    // blank after trimming, are skipped, then the process name is used, then `fallback`.
    for (const char *key : { "CFBundleDisplayName", "CFBundleName" }) {
        const QVariant value = bundle.infoDictionary.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString name = value.toString().trimmed();
        if (!name.isEmpty())
            return name;
    }
    const QString process = ZunoBundle::processName().trimmed();
    return process.isEmpty() ? fallback : process;
}

std::optional<QUrl> ZunoFeedbackService::webFeedbackURL(const QString &appName, const ZunoAppVersion &version,
    ZunoFeedbackKind kind, ZunoLanguage language, const std::optional<QString> &baseURL)
{
    // The tr language has a path of its own; every other language gets "/<code>/feedback".
    const QString path = language == ZunoLanguage::tr
        ? QStringLiteral("/tr/geri-bildirim")
        : QStringLiteral("/") + rawValue(language) + QStringLiteral("/feedback");
    // StrictMode makes a malformed base yield an invalid URL, which gives no address rather than a
    // repaired one.
    QUrl url(resolvedBaseURL(baseURL) + path, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("type"), rawValue(kind));
    query.addQueryItem(QStringLiteral("source"), QStringLiteral("desktop_app"));
    query.addQueryItem(QStringLiteral("os"), currentOSDescription());
    const QString slug = normalizedAppSlug(appName);
    // A name with no letters or digits, such as "!!!", gives an empty slug, and the "app" item is
    // then left out.
    if (!slug.isEmpty())
        query.addQueryItem(QStringLiteral("app"), slug);
    if (!version.shortVersion.isEmpty())
        query.addQueryItem(QStringLiteral("version"), version.shortVersion);
    // Encode what a query value cannot carry literally ("&", "+", "=", "#", spaces).
    QUrlQuery encoded;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        QString safe = value;
        // '%' must be escaped first; otherwise the "%26" written for '&' would itself become
        // "%2526".
        safe.replace(QLatin1Char('%'), QStringLiteral("%25"))
            .replace(QLatin1Char('&'), QStringLiteral("%26"))
            .replace(QLatin1Char('+'), QStringLiteral("%2B"))
            .replace(QLatin1Char('='), QStringLiteral("%3D"))
            .replace(QLatin1Char('#'), QStringLiteral("%23"));
        encoded.addQueryItem(key, safe);
    }
    url.setQuery(encoded);
    // Validity is checked again because the rebuilt query can still make the whole URL invalid.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void ZunoFeedbackService::openInBrowser(const QString &appName, const ZunoAppVersion &version,
    ZunoFeedbackKind kind, ZunoLanguage language, const std::optional<QString> &baseURL)
{
    const auto url = webFeedbackURL(appName, version, kind, language, baseURL);
    if (!url)
        return;
    // A base from the environment or the defaults could name any scheme; only a web page is opened.
    const QString scheme = url->scheme().toLower();
    // An empty host is refused too, so an address like "http:page" with no authority is never
    // opened.
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url->host().isEmpty())
        return;
    ZunoDesktopServices::shared()->openUrl(*url);
}

QString ZunoFeedbackService::normalizedAppSlug(const QString &name)
{
    QString slug;
    // The name is lowercased and read as UCS-4, so a character outside the BMP is tested whole;
    // letters, digits and combining marks are kept and all else is dropped, e.g. "My App 2!"
    // becomes "myapp2".
    for (const char32_t scalar : name.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar))
            slug.append(QString::fromUcs4(&scalar, 1));
    }
    return slug;
}

QString ZunoFeedbackService::currentOSDescription()
{
    QString system;
    // Only the first file that opens is read, even if its NAME is empty; with NAME="Example OS"
    // and VERSION_ID="12" the result is "Example OS 12 (x86_64)" on that architecture.
    for (const char *path : { "/etc/os-release", "/usr/lib/os-release" }) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray contents = file.readAll();
        const QString name = osReleaseValue(contents, "NAME");
        const QString versionId = osReleaseValue(contents, "VERSION_ID");
        system = versionId.isEmpty() ? name : name + QLatin1Char(' ') + versionId;
        break;
    }
    // The kernel version is used only when the file gives nothing; a file with VERSION_ID but no
    // NAME yields " 12", which the final trim turns into "12 (…)".
    if (system.trimmed().isEmpty())
        system = QStringLiteral("Linux ") + QSysInfo::kernelVersion();
    return system.trimmed() + QStringLiteral(" (") + QSysInfo::currentCpuArchitecture() + QLatin1Char(')');
}

std::optional<ZunoFeedbackScreenshot> ZunoFeedbackService::readScreenshotFromPasteboard()
{
    // The clipboard is read from the GUI thread only; the assertion checks this in debug builds.
    Q_ASSERT(ZunoMainThread::isMainThread());
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return std::nullopt;
    const auto png = clipboardPNG(*mime);
    if (!png)
        return std::nullopt;
    ZunoFeedbackScreenshot screenshot;
    // Every read gets a new id; two pastes within the same second share a filename but stay
    // distinct by id.
    screenshot.id = QUuid::createUuid();
    screenshot.filename = QStringLiteral("clipboard-") + QString::number(QDateTime::currentSecsSinceEpoch())
        + QStringLiteral(".png");
    screenshot.mimeType = QStringLiteral("image/png");
    screenshot.data = *png;
    return screenshot;
}

QByteArray ZunoFeedbackService::buildMultipartBody(
    const QString &boundary, const QList<FormField> &fields, const QList<ZunoFeedbackScreenshot> &screenshots)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // Empty values, such as a blank sender name, are left out of the body entirely rather than
        // sent as empty parts.
        if (value.isEmpty())
            continue;
        body += formPartHeader(boundary, "name=\"" + name.toUtf8() + "\"");
        body += "\r\n" + value.toUtf8() + "\r\n";
    }
    for (const ZunoFeedbackScreenshot &screenshot : screenshots) {
        QString filename = screenshot.filename;
        // Quotes and line breaks are removed so the name stays inside its quoted parameter on a
        // single header line.
        filename.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        body += formPartHeader(boundary, "name=\"screenshots[]\"; filename=\"" + filename.toUtf8() + "\"");
        body += "Content-Type: " + screenshot.mimeType.toUtf8() + "\r\n\r\n";
        body += screenshot.data;
        body += "\r\n";
    }
    // The closing delimiter is the boundary followed by "--", as multipart requires.
    body += "--" + boundary.toUtf8() + "--\r\n";
    return body;
}

ZunoFeedbackReceipt ZunoFeedbackService::submit(const QString &appName, const ZunoAppVersion &version,
    ZunoFeedbackKind kind, const QString &email, const QString &senderName, const QString &subject,
    const QString &message, const QList<ZunoFeedbackScreenshot> &screenshots, ZunoLanguage language,
    const std::optional<QString> &baseURL, const std::shared_ptr<ZunoHttpSession> &session,
    std::stop_token stop)
{
    const QString trimmedEmail = email.trimmed();
    if (!trimmedEmail.contains(QLatin1Char('@')) || !trimmedEmail.contains(QLatin1Char('.'))
        || ZunoGraphemes::count(trimmedEmail) <= 4)
        throw ZunoFeedbackError::invalidEmail();
    const QString trimmedMessage = message.trimmed();
    // A message must have at least ten graphemes after trimming.
    if (ZunoGraphemes::count(trimmedMessage) <= 9)
        throw ZunoFeedbackError::messageTooShort();
    if (screenshots.size() > kMaxScreenshots)
        throw ZunoFeedbackError::tooManyScreenshots(kMaxScreenshots);
    for (const ZunoFeedbackScreenshot &screenshot : screenshots) {
        // Every screenshot is checked on its own; the error reports the cap in whole mebibytes
        // through integer division.
        if (screenshot.data.size() > kMaxScreenshotBytes)
            throw ZunoFeedbackError::screenshotTooLarge(int(kMaxScreenshotBytes / (1024 * 1024)));
    }
    // Only a web address is an endpoint: a base from the environment or the defaults could name any scheme.
    const auto endpoint = ZunoWebURL::parse(resolvedBaseURL(baseURL) + QLatin1String(kEndpointPath));
    // An address that `ZunoWebURL::parse` refuses stops the submission before anything is built or
    // sent.
    if (!endpoint)
        throw ZunoFeedbackError::invalidEndpoint();

    // The boundary is a fresh uppercase UUID, which makes it unlikely to appear inside field
    // values or image bytes.
    const QString boundary
        = QStringLiteral("ZunoFeedback-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QString shownSubject = subject.trimmed();
    // A subject of fewer than three graphemes is replaced by "<appName> — <localized title of the
    // kind>".
    if (ZunoGraphemes::count(shownSubject) < 3)
        shownSubject = appName + QStringLiteral(" — ") + title(kind, language);
    // Field order here is the order of parts in the body; for the newApp kind the slug is always
    // "new_app" instead of one derived from `appName`.
    const QList<FormField> fields {
        { QStringLiteral("type"), rawValue(kind) },
        { QStringLiteral("program_slug"),
            kind == ZunoFeedbackKind::newApp ? QStringLiteral("new_app") : normalizedAppSlug(appName) },
        { QStringLiteral("program_name"), appName },
        { QStringLiteral("email"), trimmedEmail },
        { QStringLiteral("sender_name"), senderName.trimmed() },
        { QStringLiteral("subject"), shownSubject },
        { QStringLiteral("message"), trimmedMessage },
        { QStringLiteral("app_version"), version.shortVersion },
        { QStringLiteral("os_info"), currentOSDescription() },
        { QStringLiteral("locale"), rawValue(language) },
        { QStringLiteral("source"), QStringLiteral("desktop_app") },
    };

    ZunoHttpRequest request;
    request.method = "POST";
    request.url = *endpoint;
    request.timeout = kSubmitTimeout;
    // The reply is capped at `kMaxReplyBytes`, the same cap `parsedObject` applies when reading
    // it.
    request.maxBodyBytes = kMaxReplyBytes;
    request.body = buildMultipartBody(boundary, fields, screenshots);
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8())
        .setHeader("Accept", "application/json")
        .setHeader("User-Agent", "Quarnwell/" + appName.toUtf8() + " ZunoKit");

    ZunoHttpResponse response;
    try {
        // Only a `ZunoHttpError` is translated into a feedback error; any other exception passes
        // through unchanged.
        response = session->send(request, stop);
    } catch (const ZunoHttpError &error) {
        // The server actually contacted, with its port when the address names one.
        QString host = endpoint->host();
        // An IPv6 host contains ':' and is bracketed, and a port is appended only when the URL
        // names one (-1 otherwise): host "::1" with port 8080 gives "[::1]:8080".
        if (host.contains(QLatin1Char(':')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        if (endpoint->port() != -1)
            host += QLatin1Char(':') + QString::number(endpoint->port());
        // A bad server response gets a fixed English phrase; every other HTTP error is described
        // in the current language.
        throw ZunoFeedbackError::networkFailure(host,
            error.kind() == ZunoHttpError::Kind::badServerResponse
                ? QStringLiteral("Invalid HTTP response")
                : ZunoHttpErrorText::description(error, ZunoLanguages::current()));
    }

    // The body is parsed before the status is checked, because both the receipt and the rejection
    // read its "message".
    const nlohmann::json reply = parsedObject(response.body);
    // Any 2xx status counts as success; missing fields fall back to a fixed reference code, the
    // number of screenshots sent and a localized thank-you.
    if (response.statusCode >= 200 && response.statusCode <= 299) {
        ZunoFeedbackReceipt receipt;
        receipt.referenceCode = stringField(reply, "reference_code").value_or(QStringLiteral("ZUNO-FB-OK"));
        receipt.attachmentsCount = integerField(reply, "attachments_count").value_or(int(screenshots.size()));
        receipt.message
            = stringField(reply, "message")
                  .value_or(zunoText(QStringLiteral("Thank you! Your feedback has been received."),
                      QStringLiteral("Teşekkürler! Geri bildiriminiz bize ulaştı."), language));
        return receipt;
    }
    // The server's words, with every secret of its body and of the request hidden in them.
    const QString rejection
        = ZunoHttpErrorBody::readableWords(stringField(reply, "message").value_or(QString()), response.body,
            ZunoHttpErrorBody::secretsOf(request));
    // When no readable words remain, the status alone is reported, e.g. "HTTP 503".
    throw ZunoFeedbackError::serverRejected(
        rejection.isEmpty() ? QStringLiteral("HTTP ") + QString::number(response.statusCode) : rejection);
}
