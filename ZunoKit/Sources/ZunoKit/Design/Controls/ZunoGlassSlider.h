#pragma once

#include <QColor>
#include <QSlider>

// The design system's slider: a thin horizontal track tinted with the accent and a white knob, with the
// focus ring around it when the keyboard brought the focus. It holds a value in [minimum, maximum]:
// dragging moves it in hundredths of a unit, so a stored 135.7 stays 135.7 until the user moves it,
// while every arrow key moves it by `step` and Page Up/Down by ten steps (Home and End to the ends),
// so that each key press changes the value by an amount its owner shows. Every slider of the suite is
// one of these.
class ZunoGlassSlider : public QSlider {
    Q_OBJECT
public:
    // Positions per unit of the value.
    static constexpr int kStepsPerUnit = 100;
    // Steps moved by Page Up and Page Down.
    static constexpr int kStepsPerPage = 10;

    // `step` is in units of the value, at least a hundredth.
    ZunoGlassSlider(
        double minimum, double maximum, double step, const QColor &accent, QWidget *parent = nullptr);

    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    double step() const { return m_step; }
    double doubleValue() const;
    // Shows `value` (held at the range's ends) without emitting doubleValueChanged.
    void setDoubleValue(double value);

signals:
    // The user's moves only: dragging, clicking the track, the wheel and the keys.
    void doubleValueChanged(double value);

private:
    double m_minimum;
    double m_maximum;
    double m_step;
};
