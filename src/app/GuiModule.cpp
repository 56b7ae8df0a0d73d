// The module's side: the application object, the zone overlay for -s and
// the main window.
#include "app/GuiModule.h"

#include "app/EkranixApplication.h"
#include "app/StartWindow.h"
#include "capture/TForm3.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <memory>
#include <optional>

namespace ekx {

namespace {

// The zone overlay of the window, reporting to us instead of the window.
class ZonePicker : public TForm3 {
public:
    ZonePicker() : TForm3(nullptr) { setWindowTitle(QStringLiteral("Ekranix - zone")); }

    // Runs until a zone is chosen or the choice is abandoned (nullopt).
    std::optional<Rect> pick(const Bitmap& frozen, const Rect& desktop)
    {
        ShowFrozen(frozen, desktop);
        loop_.exec();
        return zone_;
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!Dragging)
            return; // a button held down before the overlay showed
        const Point at = DeviceAt(e);
        // A band of no width or height chooses nothing, as in the window.
        if (at.x != BandAnchor.x && at.y != BandAnchor.y)
            zone_ = Rect{std::min(BandAnchor.x, at.x), std::min(BandAnchor.y, at.y), std::max(BandAnchor.x, at.x),
                         std::max(BandAnchor.y, at.y)};
        done();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && isVisible()) {
            done();
            return;
        }
        TForm3::keyPressEvent(e);
    }

private:
    void done()
    {
        releaseKeyboard();
        hide();
        Dragging = false;
        loop_.quit();
    }
    QEventLoop loop_;
    std::optional<Rect> zone_;
};

// Deliberately not a static object with a destructor: Qt calls exit() when
// the X connection breaks, and exit handlers must not destroy the
// application while its event loop is still on the stack.
EkranixApplication* app = nullptr;
int appArgc = 1;
char* appArgv[2] = {nullptr, nullptr};

EkranixApplication& App(int argc, char** argv)
{
    if (!app) {
        // Qt sees only the program's name: the options are ours.
        appArgc = argc > 0 ? 1 : 0;
        appArgv[0] = argc > 0 ? argv[0] : nullptr;
        app = new EkranixApplication(appArgc, appArgv);
    }
    return *app;
}

} // namespace

} // namespace ekx

extern "C" __attribute__((visibility("default"))) int ekranix_gui(int argc, char** argv, ekx::GuiCall* call)
{
    using ekx::GuiCall;
    switch (call->op) {
    case GuiCall::End:
        delete ekx::app;
        ekx::app = nullptr;
        return 0;
    case GuiCall::PickZone: {
        ekx::App(argc, argv);
        ekx::ZonePicker picker;
        const auto zone = picker.pick(*call->picture, call->desktop);
        if (!zone)
            return 0;
        call->zone = *zone;
        return 1;
    }
    case GuiCall::Window:
        break;
    }
    return ekx::StartWindow(ekx::App(argc, argv), call->picture);
}
