/*
 * Maps a double range onto QSlider's integer positions at kStepsPerUnit per unit. The constructor
 * sets the integer range, the key steps and the style. doubleValue divides back, and
 * setDoubleValue converts the other way with signals blocked, so only the user's moves reach
 * doubleValueChanged.
 */
#include "ZunoGlassSlider.h"

#include "ZunoFocusRing.h"
#include "ZunoGlassTokens.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

int positionOf(double value)
{
    // Rounds to the nearest position, so 135.7 becomes 13570 and 0.004 becomes 0.
    return static_cast<int>(std::lround(value * ZunoGlassSlider::kStepsPerUnit));
}

QString cssColor(const QColor &color)
{
    // The colour channels are 0-255 and the alpha stays a 0-1 fraction, as CSS rgba expects.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

ZunoGlassSlider::ZunoGlassSlider(
    double minimum, double maximum, double step, const QColor &accent, QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_step(step)
{
    setRange(positionOf(minimum), positionOf(maximum));
    // A key press moves a step its owner shows, never a hundredth that the value text hides.
    const int single = std::max(1, positionOf(step));
    setSingleStep(single);
    setPageStep(single * kStepsPerPage);
    setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                       "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                       "QSlider::handle:horizontal { width: 14px; margin: -5px 0; border-radius: 7px;"
                       " background: white; }")
            .arg(cssColor(ZunoGlassTokens::surface3()), cssColor(accent)));
    ZunoFocusRing::track(this);
    ZunoFocusRing::addOverlay(this, -1);
    connect(this, &QSlider::valueChanged, this,
        [this](int position) { emit doubleValueChanged(static_cast<double>(position) / kStepsPerUnit); });
}

double ZunoGlassSlider::doubleValue() const
{
    return static_cast<double>(value()) / kStepsPerUnit;
}

void ZunoGlassSlider::setDoubleValue(double value)
{
    // The blocker stops valueChanged, so the constructor's lambda does not emit doubleValueChanged
    // for this call.
    const QSignalBlocker blocker(this);
    // The value is clamped in units before conversion, so an out-of-range value lands on an end of
    // the range.
    setValue(positionOf(std::clamp(value, m_minimum, m_maximum)));
}
