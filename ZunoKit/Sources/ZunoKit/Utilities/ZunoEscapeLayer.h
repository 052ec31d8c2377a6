#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// One reading of a source text: as written, or with one more level of escaping decoded (JSON escapes
// such as \uXXXX and \", percent-encoding, HTML character references such as &quot;). Every character
// stands for a span of the source text (the whole escape it was decoded from), and has a level: how
// many decodings made it, so that a quote escaped inside a string is told from the one that closes it.
// A layer is never longer than the one it was decoded from, so reading every layer is linear.
struct ZunoEscapeLayer {
    QString text;
    std::vector<quint32> from; // empty: the source text itself (a decoded one is shorter than 4 Gi)
    std::vector<quint8> levels; // empty: all 0
    qsizetype sourceSize = 0;

    // Where the character at `i` starts in the source text, and where it ends.
    qsizetype begin(qsizetype i) const { return from.empty() ? i : from[size_t(i)]; }
    qsizetype end(qsizetype i) const;
    int level(qsizetype i) const { return levels.empty() ? 0 : levels[size_t(i)]; }

    // Calls `visit` with `source` as written and then each decoded layer of it, in order, up to
    // `maxLayers` layers in all; a layer that decodes nothing ends the series, as does a source too long
    // for the offsets of a layer.
    static void forEach(
        const QString &source, int maxLayers, const std::function<void(const ZunoEscapeLayer &)> &visit);
    // The same layers, all kept: for a text read more than once, at the cost of holding every layer.
    static std::vector<ZunoEscapeLayer> all(const QString &source, int maxLayers);
    // `source` read with one, two … more levels decoded: the forms a value found escaped takes when it
    // is said elsewhere.
    static QStringList decodedForms(const QString &source, int maxLayers);
};
