#pragma once
// The radar widget's caution gauge as the enemy caution registry drives it.
// Thin until the HUD's radar exists: the widget keeps what it was last told.
#include <cstdint>

class RadarWidget {
public:
    enum class Gauge : uint32_t { kHidden, kCaution, kAlert, kEvasion };

    // The widget of the HUD; null while the HUD has none.
    static RadarWidget* widget();
    static void setWidget(RadarWidget* widget);

    void showCautionGauge() { gauge = Gauge::kCaution; }
    void showAlertGauge() { gauge = Gauge::kAlert; }
    void showEvasionGauge() { gauge = Gauge::kEvasion; }
    void hideGauge() { gauge = Gauge::kHidden; }
    void setGaugeSpeed(float speedValue, float countdownValue)
    {
        speed = speedValue;
        countdown = countdownValue;
    }

    Gauge gauge = Gauge::kHidden;
    float speed = 0.0f;
    float countdown = 0.0f;
};
