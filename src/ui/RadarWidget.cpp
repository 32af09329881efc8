#include "ui/RadarWidget.h"

namespace {
RadarWidget* gWidget = nullptr;
}

RadarWidget* RadarWidget::widget() { return gWidget; }
void RadarWidget::setWidget(RadarWidget* widget) { gWidget = widget; }
