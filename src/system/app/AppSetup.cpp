#include "system/app/AppSetup.h"

#include "system/option/GraphicOption.h"
#include "system/window/OsWindow.h"

namespace App {

bool setup()
{
    uint32_t width = 0, height = 0;
    GraphicOption::windowSizeForResolution(GraphicOption::values[GraphicOption::kResolution], width, height);
    HW::OsWindow::setClientSize(width, height);
    uint32_t windowMode = GraphicOption::values[GraphicOption::kWindowMode];
    HW::OsWindow::setWindowedFlag(windowMode);
    HW::OsWindow::showCursor(windowMode != 0);
    HW::OsWindow::setClassNameAndTitle(kCaption);
    return HW::OsWindow::initialize();
}

}  // namespace App
