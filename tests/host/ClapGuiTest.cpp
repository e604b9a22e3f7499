// The CLAP plug-in's window in a CLAP host: embedded in a window of the host's own on an X
// display, driven only by the host's timers. Runs on a display of its own (see CMakeLists).

#include "host/ClapHost.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) would clash with its names.
#include "host/XHostWindow.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <sys/stat.h>

using namespace std::chrono_literals;
using temolan::testhost::ClapInstance;
using temolan::testhost::builtModule;
using temolan::testhost::ParameterChange;
using temolan::testhost::HostWindow;

namespace
{
const std::string pictures = TEMOLAN_TEST_OUTPUT;

// The design canvas is 1440 x 900, so at that window size the editor's pixels are its units.
constexpr int outputKnobX = 1173, outputKnobY = 784, outputKnobWidth = 110, outputKnobHeight = 100;
constexpr int captionX = 266, captionY = 92, captionWidth = 884, captionHeight = 40;

int run (const std::string& command)
{
    const int status = std::system (command.c_str());
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

int openFileDescriptors()
{
    int count = 0;
    if (auto* dir = opendir ("/proc/self/fd"))
    {
        while (readdir (dir) != nullptr)
            ++count;
        closedir (dir);
    }
    return count;
}

// The timer descriptors of this program (the plug-in's editor ticks on one) set to expire: a
// disarmed one shows "it_value: (0, 0)" in /proc.
int armedTimerDescriptors()
{
    int armed = 0;
    if (auto* dir = opendir ("/proc/self/fd"))
    {
        while (auto* entry = readdir (dir))
        {
            char target[64] {};
            const std::string name = entry->d_name;
            if (readlink (("/proc/self/fd/" + name).c_str(), target, sizeof (target) - 1) <= 0
                || std::string (target).find ("timerfd") == std::string::npos)
                continue;
            std::ifstream info ("/proc/self/fdinfo/" + name);
            for (std::string line; std::getline (info, line);)
                if (line.rfind ("it_value:", 0) == 0 && line.find ("(0, 0)") == std::string::npos)
                    ++armed;
        }
        closedir (dir);
    }
    return armed;
}

// Whether the condition comes true within ten seconds, looked at every 10 ms.
bool eventually (const std::function<bool()>& condition)
{
    for (int turns = 0; turns < 1000 && ! condition(); ++turns)
        std::this_thread::sleep_for (10ms);
    return condition();
}

// A window embedded and shown in the host window at 1440 x 900.
void openWindow (ClapInstance& instance, const HostWindow& host)
{
    ASSERT_NE (instance.gui, nullptr);
    ASSERT_TRUE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (instance.gui->set_size (instance.plugin, 1440, 900));
    const auto parent = host.clapWindow();
    ASSERT_TRUE (instance.gui->set_parent (instance.plugin, &parent));
    ASSERT_TRUE (instance.gui->show (instance.plugin));
}

std::string crop (int x, int y, int width, int height)
{
    return std::to_string (width) + "x" + std::to_string (height) + "+" + std::to_string (x) + "+" + std::to_string (y);
}

// The window the plug-in offers: embedded in an X11 window of the host's, never floating.
void expectEmbeddedX11Offered (const ClapInstance& instance)
{
    auto* gui = instance.gui;
    auto* plugin = instance.plugin;
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);
}

class ClapWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (builtModule().isLoaded()) << builtModule().getError();
        ASSERT_NE (host.display, nullptr) << "no X display at " << (getenv ("DISPLAY") ? getenv ("DISPLAY") : "(unset)") << " fds " << openFileDescriptors();
    }

    HostWindow host;
};
} // namespace

TEST_F (ClapWindow, OpensAtItsSizeKeepsItsShapeAndHandsKnobGesturesToTheHost)
{
    ClapInstance instance (builtModule());
    ASSERT_TRUE (instance.isValid());
    ASSERT_NE (instance.gui, nullptr);
    ASSERT_NE (instance.timerSupport, nullptr);
    auto* gui = instance.gui;
    auto* plugin = instance.plugin;

    expectEmbeddedX11Offered (instance);
    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, true));

    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ (instance.timers.size(), 1u);
    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, false)) << "one window per plug-in";

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, 1296u);
    EXPECT_EQ (height, 810u);
    EXPECT_TRUE (gui->can_resize (plugin));
    clap_gui_resize_hints_t hints {};
    ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
    EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
    EXPECT_EQ (hints.aspect_ratio_width * 10, hints.aspect_ratio_height * 16);

    struct Case { uint32_t askedWidth, askedHeight, width, height; };
    for (const auto& c : { Case { 600, 600, 1008, 630 },     Case { 1440, 900, 1440, 900 },
                           Case { 5000, 5000, 2880, 1800 },  Case { 1440, 2000, 1440, 900 },
                           Case { 2000, 900, 1440, 900 },    Case { 1600, 1000, 1600, 1000 },
                           Case { 0, 0, 1008, 630 } })
    {
        width = c.askedWidth;
        height = c.askedHeight;
        ASSERT_TRUE (gui->adjust_size (plugin, &width, &height));
        EXPECT_EQ (width, c.width) << c.askedWidth << " x " << c.askedHeight;
        EXPECT_EQ (height, c.height) << c.askedWidth << " x " << c.askedHeight;
    }

    EXPECT_FALSE (gui->set_size (plugin, 600, 600)) << "a size outside the limits is refused";
    ASSERT_TRUE (gui->set_size (plugin, 1440, 900));
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, 1440u);
    EXPECT_EQ (height, 900u);

    const auto parent = host.clapWindow();
    ASSERT_TRUE (gui->set_parent (plugin, &parent));
    ASSERT_TRUE (gui->show (plugin));
    instance.runTimers (1000ms);

    // Embedded: one child window of the host's, at the size the host set, and shown.
    const auto children = host.children();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_EQ (children[0].width, 1440);
    EXPECT_EQ (children[0].height, 900);
    EXPECT_TRUE (children[0].mapped);
    EXPECT_TRUE (instance.resizeRequests.empty()) << "the host's own sizes are not asked back";

    mkdir (pictures.c_str(), 0755);
    const auto shot = pictures + "/clap-window.png";
    ASSERT_EQ (run ("import -window root '" + shot + "'"), 0);
    // The editor paints its dark interface, not the host's flat grey: the picture has detail.
    const auto detail = pictures + "/clap-window-detail.txt";
    ASSERT_EQ (run ("convert '" + shot + "' -crop " + crop (0, 0, 1440, 900)
                    + " -format '%[fx:standard_deviation]' info: > '" + detail + "'"), 0);
    double deviation = 0.0;
    std::ifstream (detail) >> deviation;
    EXPECT_GT (deviation, 0.02);

    // Turn the output knob with the mouse: the host hears one gesture around the new values.
    instance.received.clear();
    const auto knobCentreX = outputKnobX + outputKnobWidth / 2, knobCentreY = outputKnobY + outputKnobHeight / 2;
    ASSERT_EQ (run ("xdotool mousemove " + std::to_string (knobCentreX) + " " + std::to_string (knobCentreY)
                    + " sleep 0.1 mousedown 1 sleep 0.1 mousemove " + std::to_string (knobCentreX) + " "
                    + std::to_string (knobCentreY - 30) + " sleep 0.1 mousemove " + std::to_string (knobCentreX)
                    + " " + std::to_string (knobCentreY - 60) + " sleep 0.1 mouseup 1"), 0);
    instance.runTimers (500ms);
    EXPECT_GT (instance.flushRequests, 0);
    instance.flush();

    const auto output = instance.parameterId ("Output");
    ASSERT_NE (output, CLAP_INVALID_ID);
    const auto& events = instance.received;
    const auto begin = std::find_if (events.begin(), events.end(), [] (const auto& e) { return e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN; });
    const auto end = std::find_if (events.begin(), events.end(), [] (const auto& e) { return e.type == CLAP_EVENT_PARAM_GESTURE_END; });
    ASSERT_NE (begin, events.end());
    ASSERT_NE (end, events.end());
    EXPECT_EQ (begin->id, output);
    EXPECT_EQ (end->id, output);
    EXPECT_LT (begin, end);
    const auto values = std::count_if (begin, end, [output] (const auto& e) { return e.type == CLAP_EVENT_PARAM_VALUE && e.id == output; });
    EXPECT_GT (values, 0);
    EXPECT_GT (instance.parameterValue (output), 0.0) << "dragged upwards from 0 dB";

    // Host automation moves the knob on screen.
    const auto before = pictures + "/clap-window-knob-before.png", after = pictures + "/clap-window-knob-after.png";
    const auto knob = crop (outputKnobX, outputKnobY, outputKnobWidth, outputKnobHeight);
    ASSERT_EQ (run ("import -window root -crop " + knob + " '" + before + "'"), 0);
    instance.flush ({ ParameterChange { 0, output, -12.0 } });
    instance.runTimers (300ms);
    ASSERT_EQ (run ("import -window root -crop " + knob + " '" + after + "'"), 0);
    EXPECT_EQ (run ("compare -metric AE '" + before + "' '" + after + "' null: 2>/dev/null"), 1) << "the knob did not move";

    // Bypass set by the host shows in the Sibilance caption, which only the editor's own
    // refresh timer updates: that timer runs on the host's timers.
    clap_id bypass = CLAP_INVALID_ID;
    for (const auto& info : instance.parameterInfos())
        if ((info.flags & CLAP_PARAM_IS_BYPASS) != 0)
            bypass = info.id;
    ASSERT_NE (bypass, CLAP_INVALID_ID);
    const auto caption = crop (captionX, captionY, captionWidth, captionHeight);
    // The caption's pictures before and with bypass set by the host (bypass is then cleared
    // again); whether they differ.
    const auto captionFollowsBypass = [&] (const std::string& running, const std::string& bypassed)
    {
        const auto runningFile = pictures + "/" + running, bypassedFile = pictures + "/" + bypassed;
        const bool shot = run ("import -window root -crop " + caption + " '" + runningFile + "'") == 0;
        instance.flush ({ ParameterChange { 0, bypass, 1.0 } });
        instance.runTimers (300ms);
        const bool shotBypassed = run ("import -window root -crop " + caption + " '" + bypassedFile + "'") == 0;
        instance.flush ({ ParameterChange { 0, bypass, 0.0 } });
        instance.runTimers (100ms);
        return shot && shotBypassed && run ("compare -metric AE '" + runningFile + "' '" + bypassedFile + "' null: 2>/dev/null") == 1;
    };
    EXPECT_TRUE (captionFollowsBypass ("clap-window-caption-running.png", "clap-window-caption-bypassed.png"))
        << "the caption did not change";

    // The editor's own resize corner asks the host for a new size of the same shape.
    ASSERT_EQ (run ("xdotool mousemove 1434 894 sleep 0.1 mousedown 1 sleep 0.1 mousemove 1300 850"
                    " sleep 0.1 mousemove 1200 800 sleep 0.1 mouseup 1"), 0);
    instance.runTimers (500ms);
    ASSERT_FALSE (instance.resizeRequests.empty());
    const auto [askedWidth, askedHeight] = instance.resizeRequests.back();
    EXPECT_LT (askedWidth, 1440u);
    EXPECT_GE (askedWidth, 1008u);
    EXPECT_NEAR ((double) askedWidth / askedHeight, 1.6, 0.005);
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_EQ (width, askedWidth);
    EXPECT_EQ (height, askedHeight);

    // Hidden, the window costs the host nothing: no timer of the host's, and the editor's own
    // tick (on the plug-in's own thread meanwhile) stops. Shown again, it ticks at once.
    ASSERT_TRUE (gui->hide (plugin));
    EXPECT_TRUE (instance.timers.empty()) << "a hidden window keeps the host's timer";
    EXPECT_TRUE (eventually ([] { return armedTimerDescriptors() == 0; })) << "hidden, the editor's tick runs on";
    ASSERT_TRUE (gui->show (plugin));
    EXPECT_EQ (instance.timers.size(), 1u);
    EXPECT_GT (armedTimerDescriptors(), 0) << "shown again, the editor's tick did not start";
    instance.runTimers (300ms);
    EXPECT_TRUE (captionFollowsBypass ("clap-window-caption-shown-again.png", "clap-window-caption-shown-again-bypassed.png"))
        << "shown again, the caption did not follow the host";

    // Hidden, then closed before the plug-in goes: nothing of the window stays.
    ASSERT_TRUE (gui->hide (plugin));
    instance.runTimers (100ms);
    ASSERT_EQ (host.children().size(), 1u);
    EXPECT_FALSE (host.children()[0].mapped);
    gui->destroy (plugin);
    EXPECT_TRUE (instance.timers.empty());
    EXPECT_TRUE (host.children().empty());
    uint32_t unused = 0;
    EXPECT_FALSE (gui->get_size (plugin, &unused, &unused));
}

TEST_F (ClapWindow, PlugInDestroyedWithItsWindowOpenLeavesNoTimerWindowOrFileBehind)
{
    const auto filesBefore = openFileDescriptors();
    {
        auto instance = std::make_unique<ClapInstance> (builtModule());
        ASSERT_TRUE (instance->isValid());
        openWindow (*instance, host);
        instance->runTimers (300ms);
        ASSERT_EQ (host.children().size(), 1u);

        // A second plug-in with a window of its own shares the host's thread; closing one
        // leaves the other running.
        HostWindow otherHost;
        ClapInstance other (builtModule());
        openWindow (other, otherHost);
        other.runTimers (200ms);
        ASSERT_EQ (otherHost.children().size(), 1u);

        instance.reset();
        EXPECT_TRUE (host.children().empty());

        other.runTimers (200ms);
        ASSERT_EQ (otherHost.children().size(), 1u);
        EXPECT_TRUE (otherHost.children()[0].mapped);
        other.gui->destroy (other.plugin);
        EXPECT_TRUE (other.timers.empty());
    }
    EXPECT_EQ (openFileDescriptors(), filesBefore);

    // JUCE's messages run on the plug-in's own thread again: a fresh plug-in still works and
    // its window opens again.
    ClapInstance again (builtModule());
    ASSERT_TRUE (again.isValid());
    const auto output = again.parameterId ("Output");
    again.flush ({ ParameterChange { 0, output, 3.0 } });
    EXPECT_NEAR (again.parameterValue (output), 3.0, 1e-6);
    openWindow (again, host);
    again.runTimers (200ms);
    EXPECT_EQ (host.children().size(), 1u);
}

// Hosts decide at scan time whether a plug-in has a window, with a host that may offer no
// extensions at all (Qtractor's scan does so), and keep that answer.
TEST_F (ClapWindow, ScanWithoutHostExtensionsSeesTheWindowAndCreateWithoutTimersIsRefused)
{
    using temolan::testhost::HostOffers;
    for (const auto offers : { HostOffers::nothing, HostOffers::noTimers })
    {
        SCOPED_TRACE (offers == HostOffers::nothing ? "no host extensions" : "no timer support");
        ClapInstance instance (builtModule(), "com.brindlemosscove.temolan", offers);
        ASSERT_TRUE (instance.isValid());
        ASSERT_NE (instance.gui, nullptr);
        auto* gui = instance.gui;
        auto* plugin = instance.plugin;

        expectEmbeddedX11Offered (instance);
        EXPECT_TRUE (gui->can_resize (plugin)) << "asked before any window exists";
        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
        EXPECT_TRUE (hints.preserve_aspect_ratio);

        // Without timers nothing would run the window: it is refused, and nothing is left half made.
        EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE (instance.timers.empty());
        uint32_t width = 0, height = 0;
        EXPECT_FALSE (gui->get_size (plugin, &width, &height));
        EXPECT_FALSE (gui->set_size (plugin, 1440, 900));
        const auto parent = host.clapWindow();
        EXPECT_FALSE (gui->set_parent (plugin, &parent));
        EXPECT_FALSE (gui->show (plugin));
        gui->destroy (plugin);
        EXPECT_TRUE (host.children().empty());

        // The plug-in itself still works.
        const auto output = instance.parameterId ("Output");
        instance.flush ({ ParameterChange { 0, output, -3.0 } });
        EXPECT_NEAR (instance.parameterValue (output), -3.0, 1e-6);
    }
}

// A host that resizes our window itself to another shape (Carla resizes the embedded window with
// its own): the editor takes the nearest size of its shape, and asks only for that one.
TEST_F (ClapWindow, HostResizeToAnotherShapeGivesTheFittedSizeAndAsksOnlyForIt)
{
    ClapInstance instance (builtModule());
    ASSERT_TRUE (instance.isValid());
    openWindow (instance, host);
    instance.runTimers (500ms);
    ASSERT_EQ (host.children().size(), 1u);
    const auto child = host.children()[0].id;

    struct Case { int hostWidth, hostHeight, width, height; const char* picture; };
    for (const auto& c : { Case { 1200, 600, 1008, 630, "clap-window-host-1200x600.png" },
                           Case { 1100, 900, 1100, 688, "clap-window-host-1100x900.png" },
                           Case { 1600, 1000, 1600, 1000, "clap-window-host-1600x1000.png" } })
    {
        SCOPED_TRACE (std::to_string (c.hostWidth) + " x " + std::to_string (c.hostHeight));
        uint32_t refusedWidth = (uint32_t) c.hostWidth, refusedHeight = (uint32_t) c.hostHeight;
        if (c.width != c.hostWidth || c.height != c.hostHeight)
            EXPECT_FALSE (instance.gui->set_size (instance.plugin, refusedWidth, refusedHeight));

        instance.resizeRequests.clear();
        XResizeWindow (host.display, host.window, (unsigned) c.hostWidth, (unsigned) c.hostHeight);
        XResizeWindow (host.display, child, (unsigned) c.hostWidth, (unsigned) c.hostHeight);
        XSync (host.display, False);
        instance.runTimers (600ms);

        const auto children = host.children();
        ASSERT_EQ (children.size(), 1u);
        EXPECT_EQ (children[0].width, c.width);
        EXPECT_EQ (children[0].height, c.height);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (instance.gui->get_size (instance.plugin, &width, &height));
        EXPECT_EQ ((int) width, c.width);
        EXPECT_EQ ((int) height, c.height);

        for (const auto& [askedWidth, askedHeight] : instance.resizeRequests)
        {
            EXPECT_EQ ((int) askedWidth, c.width) << "asked for " << askedWidth << " x " << askedHeight;
            EXPECT_EQ ((int) askedHeight, c.height) << "asked for " << askedWidth << " x " << askedHeight;
        }
        if (c.width != c.hostWidth || c.height != c.hostHeight)
            EXPECT_FALSE (instance.resizeRequests.empty()) << "the host's window is asked to follow";

        // The whole interface at the fitted scale: the output knob, near its bottom edge, is drawn
        // where the canvas puts it at that size.
        mkdir (pictures.c_str(), 0755);
        const auto shot = pictures + "/" + c.picture;
        ASSERT_EQ (run ("import -window root -crop " + crop (0, 0, c.hostWidth, c.hostHeight) + " '" + shot + "'"), 0);
        const double scale = c.width / 1440.0;
        const auto knob = crop ((int) (outputKnobX * scale), (int) (outputKnobY * scale),
                                (int) (outputKnobWidth * scale), (int) (outputKnobHeight * scale));
        const auto detail = pictures + "/" + c.picture + ".knob.txt";
        ASSERT_EQ (run ("convert '" + shot + "' -crop " + knob + " -format '%[fx:standard_deviation]' info: > '" + detail + "'"), 0);
        double deviation = 0.0;
        std::ifstream (detail) >> deviation;
        EXPECT_GT (deviation, 0.03) << "no knob drawn at the fitted place";
    }

    // A host that follows the request gets the same size back at most, and the window stays.
    XResizeWindow (host.display, host.window, 1100, 688);
    XResizeWindow (host.display, child, 1100, 688);
    XSync (host.display, False);
    instance.resizeRequests.clear();
    instance.runTimers (300ms);
    for (const auto& [askedWidth, askedHeight] : instance.resizeRequests)
        EXPECT_TRUE (askedWidth == 1100 && askedHeight == 688) << "asked for " << askedWidth << " x " << askedHeight;
    EXPECT_EQ (host.children()[0].width, 1100);
    EXPECT_EQ (host.children()[0].height, 688);
}

// A user opens and closes the window over and over, working in it each time (the pointer
// and the keyboard focus inside), and the host destroys its own window, the one ours is
// embedded in, before it tells the plug-in to close. On a display with or without a window
// manager (see CMakeLists). Any X error that reaches this program's handler ends it, as a
// GTK host ends.
TEST_F (ClapWindow, WindowsClosedAfterTheHostsOwnWindowLeaveTheHostRunning)
{
    ClapInstance instance (builtModule());
    ASSERT_TRUE (instance.isValid());
    const auto deadline = [] { return std::chrono::steady_clock::now() + 5s; };

    const auto cycles = temolan::testhost::windowCyclesForDisplay();
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        SCOPED_TRACE ("window " + std::to_string (cycle + 1));
        HostWindow frame;
        ASSERT_NE (frame.display, nullptr);
        openWindow (instance, frame);

        // Shown once the server says the plug-in's window is viewable (a window manager first
        // maps the host's window in a frame of its own).
        Window child = 0;
        for (const auto end = deadline(); child == 0 && std::chrono::steady_clock::now() < end;)
        {
            instance.runTimers (10ms);
            const auto children = frame.children();
            if (children.size() == 1 && children[0].mapped)
                child = children[0].id;
        }
        ASSERT_NE (child, 0u) << "the plug-in's window was not shown";

        if (cycle == 0)
        {
            // The host resizes its window and ours with it.
            ASSERT_TRUE (instance.gui->set_size (instance.plugin, 1600, 1000));
            XResizeWindow (frame.display, frame.window, 1600, 1000);
            instance.runTimers (50ms);
            uint32_t width = 0, height = 0;
            ASSERT_TRUE (instance.gui->get_size (instance.plugin, &width, &height));
            EXPECT_EQ (width, 1600u);
            EXPECT_EQ (height, 1000u);
        }

        XWarpPointer (frame.display, 0, child, 0, 0, 0, 0, 200 + cycle * 10, 200);
        XSetInputFocus (frame.display, child, RevertToParent, CurrentTime);
        XSync (frame.display, False);
        instance.runTimers (30ms);

        // Every other time the host closes ours in the same breath, before the plug-in has
        // heard that its window is gone.
        frame.destroyWindow();
        if (cycle % 2 == 0)
            instance.runTimers (30ms);
        instance.gui->destroy (instance.plugin);
        instance.runTimers (10ms);
    }

    // Still the plug-in it was.
    const auto output = instance.parameterId ("Output");
    instance.flush ({ ParameterChange { 0, output, -2.0 } });
    EXPECT_NEAR (instance.parameterValue (output), -2.0, 1e-6);
}

int main (int argc, char** argv)
{
    // A home of its own, with the automatic update check off.
    char folder[] = "/tmp/temolan-clap-gui-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return 2;
    const std::string home = folder;
    const auto config = home + "/.config";
    mkdir (config.c_str(), 0700);
    mkdir ((config + "/BRINDLEMOSSCOVE").c_str(), 0700);
    mkdir ((config + "/BRINDLEMOSSCOVE/TEMOLAN").c_str(), 0700);
    std::ofstream (config + "/BRINDLEMOSSCOVE/TEMOLAN/TEMOLAN.settings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"updateAutoCheck\" val=\"0\"/>\n</PROPERTIES>\n";
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);

    // Installed before the plug-in is loaded, as a GTK host's is.
    XSetErrorHandler (temolan::testhost::endOnXError);

    // An X server resets when its last client leaves, and refuses connections meanwhile: this
    // one stays for the whole run, between one test's windows and the next.
    Display* keepServerUp = XOpenDisplay (nullptr);

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (keepServerUp != nullptr)
        XCloseDisplay (keepServerUp);
    run ("rm -rf '" + home + "'");
    return result;
}
