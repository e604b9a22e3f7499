// JUCE's Linux window peer as the tree builds it (cmake/TemolanLinuxWindowing.cmake), seen on
// the X server: a window with nothing to paint wakes no thread, a frame costs at most one
// tick, a repaint request or a vblank listener starts it again, the clear before painting is
// skipped only where the component paints every pixel itself, and an opaque window's pixels
// without alpha show what an offscreen paint gives.
#include "support/ThreadWakeUps.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/LoopTimer.h"
#include "ui/toolkit/OpaqueImage.h"

#include <dlfcn.h>
#include <functional>
#include <vector>

#include "support/XlibLast.h"

namespace temolan
{
namespace
{
void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Pumps the message loop until the condition holds or the time is up. */
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpFor (5);
    }
    return true;
}

/** The colours the X server shows in an area of the component's window, row by row. */
std::vector<juce::Colour> coloursOnScreen (juce::Component& component, juce::Rectangle<int> area)
{
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return {};
    using GetImage = XImage* (*) (::Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
    auto getImage = reinterpret_cast<GetImage> (dlsym (xlib, "XGetImage"));
    dlclose (xlib);
    if (getImage == nullptr)
        return {};

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) (juce::pointer_sized_uint) component.getPeer()->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* image = getImage (display, window, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                            (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    std::vector<juce::Colour> colours;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            colours.emplace_back ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel);
        }
    XDestroyImage (image);
    return colours;
}

/** The colour the X server shows at a point of the component's window. */
juce::Colour colourOnScreen (juce::Component& component, juce::Point<int> at)
{
    const auto colours = coloursOnScreen (component, { at.x, at.y, 1, 1 });
    return colours.empty() ? juce::Colour() : colours.front();
}

using test::wakeUpsOfThreads;

/** Fills itself with one colour, or only its left half. */
struct Picture : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.setColour (colour);
        if (leftHalfOnly)
            g.fillRect (getLocalBounds().removeFromLeft (getWidth() / 2));
        else
            g.fillAll();
    }

    juce::Colour colour = juce::Colours::red;
    bool leftHalfOnly = false;
    int paints = 0;
};

/** Blends, gradients, text and images of both layouts over each other; an opaque scene fills
    itself first, one that is not leaves its top right corner unpainted. (150, 60) shows the
    plain colour, as showOnDesktop expects. */
struct Scene : Picture
{
    Scene()
    {
        translucent = juce::Image (juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g (translucent);
            g.setGradientFill ({ juce::Colour (0xc0ff2080), 0.0f, 0.0f, juce::Colour (0x1020ff80), 40.0f, 30.0f, false });
            g.fillEllipse (0.0f, 0.0f, 40.0f, 30.0f);
        }
        opaque = makeOpaqueImage (40, 30);
        {
            juce::Graphics g (opaque);
            g.setGradientFill ({ juce::Colour (0xff10a0f0), 0.0f, 0.0f, juce::Colour (0xfff0a010), 40.0f, 0.0f, false });
            g.fillAll();
            g.setColour (juce::Colour (0x80000000));
            g.fillEllipse (5.0f, 5.0f, 30.0f, 20.0f);
        }
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        if (isOpaque())
            g.fillAll (juce::Colour (0xff203040));
        g.setColour (colour);
        g.fillRect (120, 40, 80, 80);
        g.setGradientFill ({ juce::Colour (0x80ff8000), 0.0f, 0.0f, juce::Colour (0x2000ffff), 100.0f, 120.0f, false });
        g.fillEllipse (5.0f, 5.0f, 140.0f, 100.0f);
        g.setColour (juce::Colour (0xc0ffffff));
        g.setFont (18.0f);
        g.drawText ("Sss 0.9 dB", 10, 10, 110, 30, juce::Justification::left);
        g.drawImageAt (translucent, 20, 60);
        g.drawImageAt (opaque, 60, 80);
        g.setOpacity (0.5f);
        g.drawImageAt (opaque, 100, 85);
    }

    juce::Image translucent, opaque;
};

/** Puts the component on the desktop, in a corner of the screen other tests leave alone, and
    waits until its first picture reached the screen. */
bool showOnDesktop (Picture& window)
{
    test::ignoreXErrors();
    window.setBounds (1600, 880, 200, 120);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    window.toFront (false);
    const auto shown = pumpUntil ([&] { return window.paints > 0 && colourOnScreen (window, { 150, 60 }) == window.colour; });
    if (! shown)
        ADD_FAILURE() << window.getBounds().toString() << " painted " << window.paints << " shows "
                      << colourOnScreen (window, { 150, 60 }).toDisplayString (false);
    return shown;
}

/** Paints the window afresh and waits until that picture was painted. */
bool repaintAndWait (Picture& window, juce::Rectangle<int> area)
{
    const auto before = window.paints;
    window.repaint (area);
    return pumpUntil ([&] { return window.paints > before; });
}
} // namespace

TEST (WindowPeer, AWindowWithNothingToPaintWakesNoTimer)
{
    Picture window;
    window.setOpaque (true);
    ASSERT_TRUE (showOnDesktop (window));
    pumpFor (300);

    // JUCE's timer thread looks for due timers at least every 100 ms; a peer ticking at the
    // display's refresh rate (100 Hz without one) woke it ten times as often, for ever.
    const auto before = wakeUpsOfThreads ("JUCE Timer");
    pumpFor (1000);
    const auto wakeUps = wakeUpsOfThreads ("JUCE Timer") - before;
    EXPECT_LT (wakeUps, 100) << "the timer thread woke " << wakeUps << " times in a second with nothing to paint";
}

TEST (WindowPeer, ARepaintOfAQuietWindowReachesTheScreen)
{
    Picture window;
    window.setOpaque (true);
    ASSERT_TRUE (showOnDesktop (window));
    pumpFor (300);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    window.colour = juce::Colours::blue;
    window.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return colourOnScreen (window, { 150, 60 }) == juce::Colours::blue; }, 2000));
    // Loose: a paint waits for the next refresh, not for a timer that went quiet.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);

    // The image the peer paints into is let go after three seconds unused, and a later repaint
    // makes a new one.
    pumpFor (3300);
    window.colour = juce::Colours::green;
    window.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return colourOnScreen (window, { 150, 60 }) == juce::Colours::green; }, 2000));
}

TEST (WindowPeer, AFrameCostsTheTimerAtMostOneTick)
{
    Picture window;
    window.setOpaque (true);
    ASSERT_TRUE (showOnDesktop (window));
    pumpFor (300);

    // The timer thread's wake-ups in a second of frames at 30 Hz, made as the editor's tick
    // makes them (on the message loop's own timer), with and without a repaint in each. A
    // repaint costs the tick that paints it; a second tick, only to wait for the paint's
    // completion on the X server, cost 30 more timer calls a second.
    struct Frames : LoopTimer
    {
        explicit Frames (Picture& w) : window (w) {}
        void timerCallback() override
        {
            if (! repaints)
                return;
            // Two regions: the paint is done, and the next can be painted, when both are.
            window.repaint (10, 10, 30, 20);
            window.repaint (120, 70, 30, 20);
            if (paintsAtOnce)
            {
                const auto before = window.paints;
                window.getPeer()->performAnyPendingRepaintsNow();
                paintedAtOnce += window.paints > before ? 1 : 0;
            }
        }
        Picture& window;
        bool repaints = false, paintsAtOnce = false;
        int paintedAtOnce = 0;
    } frames (window);
    frames.startTimer (33);

    const auto wakeUpsInASecond = [&] (bool repaints)
    {
        frames.repaints = repaints;
        pumpFor (200);
        const auto before = wakeUpsOfThreads ("JUCE Timer");
        pumpFor (1000);
        return wakeUpsOfThreads ("JUCE Timer") - before;
    };
    const auto quiet = wakeUpsInASecond (false);
    const auto paintsBefore = window.paints;
    const auto painting = wakeUpsInASecond (true);
    ASSERT_GE (window.paints - paintsBefore, 25);
    // About 80 more with repaints here; 290 with the second tick.
    EXPECT_LT (painting - quiet, 190) << quiet << " wake-ups a second without repaints, " << painting << " with";

    // Painted at once in the timer's call, a frame costs no tick, and its repaint requests
    // start none: as many wake-ups as without repaints (ticks started and stopped again in
    // each frame cost about 120 more). Each paint is sent to the X server at once, so the last
    // one is done by the next frame and does not hold it back.
    frames.paintsAtOnce = true;
    const auto paintingAtOnce = wakeUpsInASecond (true);
    EXPECT_GE (frames.paintedAtOnce, 25);
    EXPECT_LT (paintingAtOnce - quiet, 10) << quiet << " wake-ups a second without repaints, " << paintingAtOnce << " painting at once";
}

TEST (WindowPeer, AVBlankAttachmentOnAQuietWindowIsCalled)
{
    Picture window;
    window.setOpaque (true);
    ASSERT_TRUE (showOnDesktop (window));
    pumpFor (300);

    int calls = 0;
    juce::VBlankAttachment attachment (&window, [&] { ++calls; });
    pumpFor (500);
    EXPECT_GE (calls, 10) << "a refresh of at least 20 Hz calls it ten times in half a second";
}

TEST (WindowPeer, OnlyAComponentThatPaintsEveryPixelKeepsTheLastPictureUnderIt)
{
    // How each kind of window paints its second picture, and what the screen shows right of
    // the middle then: the new colour where the component paints everything, black (the
    // cleared region) where it leaves that half unpainted.
    struct Case
    {
        const char* name;
        std::function<void()> run;
    };

    const auto expectSecondPicture = [] (Picture& window, bool leftHalfOnly, juce::Colour right)
    {
        ASSERT_TRUE (showOnDesktop (window));
        // A small repaint first, so the peer's image holds another part of the window where
        // the next full repaint lands.
        window.colour = juce::Colours::green;
        ASSERT_TRUE (repaintAndWait (window, { 130, 70, 30, 20 }));
        ASSERT_TRUE (pumpUntil ([&] { return colourOnScreen (window, { 140, 80 }) == juce::Colours::green; }));

        window.colour = juce::Colours::blue;
        window.leftHalfOnly = leftHalfOnly;
        ASSERT_TRUE (repaintAndWait (window, window.getLocalBounds()));
        EXPECT_TRUE (pumpUntil ([&] { return colourOnScreen (window, { 20, 20 }) == juce::Colours::blue; }));
        for (auto at : { juce::Point<int> (100, 0), { 140, 80 }, { 199, 119 }, { 150, 10 } })
            EXPECT_EQ (colourOnScreen (window, at).toDisplayString (false), right.toDisplayString (false))
                << "at " << at.toString();
    };

    const std::vector<Case> cases {
        { "opaque component", [&]
          {
              Picture window;
              window.setOpaque (true);
              expectSecondPicture (window, false, juce::Colours::blue);
          } },
        { "component that is not opaque", [&]
          {
              Picture window;
              expectSecondPicture (window, true, juce::Colours::black);
          } },
        // JUCE's alert window calls itself opaque and leaves its rounded corners unpainted,
        // in its own window or, as here, inside another.
        { "opaque window holding an alert window", [&]
          {
              Picture window;
              window.setOpaque (true);
              juce::AlertWindow alert ("", "", juce::MessageBoxIconType::NoIcon);
              window.addAndMakeVisible (alert);
              alert.setBounds (0, 0, 10, 10);
              expectSecondPicture (window, true, juce::Colours::black);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.run();
    }
}

TEST (WindowPeer, AWindowShowsWhatItsComponentPaintsOffscreen)
{
    // The peer paints an opaque window into pixels without alpha: every blend over them must
    // give the red, green and blue an offscreen image with alpha holds (premultiplied, which
    // the screen shows over the black of a cleared region).
    for (const bool opaque : { true, false })
    {
        SCOPED_TRACE (opaque ? "opaque" : "not opaque");
        Scene window;
        window.setOpaque (opaque);
        ASSERT_TRUE (showOnDesktop (window));
        ASSERT_TRUE (repaintAndWait (window, window.getLocalBounds()));
        pumpFor (100);

        juce::Image offscreen (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        {
            juce::Graphics g (offscreen);
            window.paintEntireComponent (g, true);
        }
        const juce::Image::BitmapData expected (offscreen, juce::Image::BitmapData::readOnly);
        const auto shown = coloursOnScreen (window, window.getLocalBounds());
        ASSERT_EQ (shown.size(), (size_t) (window.getWidth() * window.getHeight()));

        int differing = 0;
        juce::String first;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
            {
                const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (expected.getPixelPointer (x, y));
                const auto want = juce::Colour (pixel->getRed(), pixel->getGreen(), pixel->getBlue());
                const auto got = shown[(size_t) (y * window.getWidth() + x)];
                if (got != want && differing++ == 0)
                    first = "(" + juce::String (x) + ", " + juce::String (y) + ") shows " + got.toDisplayString (false)
                            + ", painted " + want.toDisplayString (false);
            }
        EXPECT_EQ (differing, 0) << "first at " << first;
    }
}
} // namespace temolan
