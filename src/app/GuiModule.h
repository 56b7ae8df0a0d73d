// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows live in a module of their own (ekranix-gui.so), loaded only
// when they are needed: a scripted capture to a file then never loads Qt
// Widgets and Gui, which would double the time it takes to start.
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/Geometry.h"
#include "core/platform/ScreenSource.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace ekx {

// How an operation of the module ended. Cancelled and Failed carry the
// text to show; a window that ran gives its exit status.
struct GuiOutcome {
    enum Status { Done, Cancelled, Failed };
    Status status = Done;
    std::string message;
    int exitStatus = 0;
};

// The exception being handled as an outcome: an Error of kind Cancel as
// Cancelled, anything else as Failed, memory that ran out while doing that.
inline GuiOutcome OutcomeOfCurrentException(const std::string& doing)
{
    try {
        throw;
    } catch (const Error& e) {
        return {e.kind() == Error::Cancel ? GuiOutcome::Cancelled : GuiOutcome::Failed, e.what()};
    } catch (const std::bad_alloc&) {
        return {GuiOutcome::Failed, OutOfMemoryText(doing)};
    } catch (const std::exception& e) {
        return {GuiOutcome::Failed, e.what()};
    }
}

// Across the boundary the other way: an Error of the outcome's kind and
// text unless it is Done.
inline void ThrowIfNotDone(const GuiOutcome& outcome)
{
    if (outcome.status != GuiOutcome::Done)
        throw Error(outcome.message, outcome.status == GuiOutcome::Cancelled ? Error::Cancel : Error::Failure);
}

// What the module does for the executable, one method per operation. The
// module keeps the application object between calls; end() releases it,
// once, after the others and before the process ends.
class GuiModule {
public:
    // The main window, with that picture (none: an empty window), until it
    // closes: Done with its exit status.
    virtual GuiOutcome runWindow(const Bitmap* picture) = 0;
    // The zone overlay over the frozen screens, read at frozenAt, the
    // overlay covering desktop: Done with *zone the pixels of the zone cut
    // out of them, or Cancelled when the choice was abandoned.
    virtual GuiOutcome pickZone(const Bitmap& frozen, const Rect& frozenAt, const Rect& desktop, Bitmap* zone) = 0;
    // The whole screen of a Wayland session through the desktop portal;
    // windows: windows follow (the full application starts now, not a bare
    // one); *screens: the outputs as the display tells them, in its logical
    // units (none when it cannot). Cancelled when refused or cancelled.
    virtual GuiOutcome portalGrab(bool windows, Bitmap* grabbed, std::vector<ScreenOutput>* screens) = 0;
    // The outputs (logical units, as for portalGrab) and each one's scale,
    // nothing captured; empty when unknown. Always Done.
    virtual GuiOutcome screenLayout(std::vector<ScreenOutput>* screens, std::vector<double>* scales) = 0;
    // The bytes of a picture file (name names it in messages), decoded and
    // opened in the window, as runWindow; emptied once decoded. Failed,
    // before any window shows, when it cannot be read.
    virtual GuiOutcome openFile(std::vector<std::uint8_t>* bytes, const std::string& name) = 0;
    // The encoded NotificationRequest, shown in the helper process; returns
    // once its buttons (or other captures') need no answer. Always Done: a
    // notification is a courtesy.
    virtual GuiOutcome notify(const std::vector<std::uint8_t>& request) = 0;
    virtual void end() = 0;

protected:
    ~GuiModule() = default;
};

// The module's one entry: the module, for a program started with these
// arguments (Qt sees only the program's name).
using GuiEntry = GuiModule*(int argc, char** argv);
inline constexpr const char* kGuiEntryName = "ekranix_gui";
inline constexpr const char* kGuiModuleName = "ekranix-gui.so";

} // namespace ekx
