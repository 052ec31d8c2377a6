/*
 * A single slider row: title label, a glass slider that takes the spare width, and a fixed-width
 * value label aligned right. The slider's own doubleValueChanged is forwarded as valueChanged.
 * setValue writes both the slider and the text directly, and the text is whatever the caller
 * gives. The value label is not recomputed when the user drags, so the receiver of valueChanged
 * must call setValue to refresh it.
 */
#include "StudioSliderControl.h"

#include "StudioTabPage.h"
#include "ZunoFonts.h"
#include "ZunoGlassSwitch.h"
#include "ZunoGlassTokens.h"

#include <QHBoxLayout>
#include <QLabel>

StudioSliderControl::StudioSliderControl(
    double minimum, double maximum, double step, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_title(new QLabel(this))
    , m_slider(new ZunoGlassSlider(minimum, maximum, step, accent, this))
    , m_value(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title->setFont(ZunoFonts::system(12));
    m_title->setStyleSheet(
        QStringLiteral("color: %1;").arg(studioCssColor(ZunoGlassTokens::textSecondary())));
    row->addWidget(m_title);

    // A 60 pixel minimum keeps the track usable when the title and value leave little room.
    m_slider->setMinimumWidth(60);
    row->addWidget(m_slider, 1);
    m_value->setFont(ZunoFonts::monospaced(11.5, QFont::Bold));
    m_value->setStyleSheet(QStringLiteral("color: white;"));
    m_value->setFixedWidth(kValueWidth);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_value);

    // The signal is relayed as is, so setValue triggers valueChanged only if setDoubleValue itself
    // emits.
    connect(m_slider, &ZunoGlassSlider::doubleValueChanged, this, &StudioSliderControl::valueChanged);
}

void StudioSliderControl::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString StudioSliderControl::title() const
{
    return m_title->text();
}

void StudioSliderControl::setValue(double value, const QString &valueText)
{
    // The value text is taken as given and never derived from value, so text and track can
    // disagree.
    m_slider->setDoubleValue(value);
    m_value->setText(valueText);
}

QString StudioSliderControl::valueText() const
{
    return m_value->text();
}

ZunoGlassSwitch *makeStudioSwitch(QWidget *parent)
{
    // The switch has an empty label.
    return new ZunoGlassSwitch(QString(), parent);
}
