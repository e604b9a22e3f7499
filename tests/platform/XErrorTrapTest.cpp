// The X error trap between two connections of one process, as in a host: "ours" (the plug-in's
// JUCE connection) and the host's, whose handler must see exactly the host's errors, also when
// the host installs handlers of its own over ours. Runs on a display of its own.

#include "platform/XErrorTrap.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) would clash with its names.
#include <X11/Xlib.h>

namespace
{
using bmc::platform::XErrorTrap;
using Handler = int (*) (Display*, XErrorEvent*);

// What the host's handlers were handed.
int hostErrors = 0, overErrors = 0;
Handler handlerBelowOver = nullptr;

int hostHandler (Display*, XErrorEvent*)
{
    ++hostErrors;
    return 0;
}

// A handler a host installs later and that hands on to whatever it found (GDK's traps do so).
int chainingHandler (Display* display, XErrorEvent* error)
{
    ++overErrors;
    return handlerBelowOver != nullptr ? handlerBelowOver (display, error) : 0;
}

// One that handles everything itself.
int endingHandler (Display*, XErrorEvent*)
{
    ++overErrors;
    return 0;
}

Handler currentHandler()
{
    const auto current = XSetErrorHandler (hostHandler);
    XSetErrorHandler (current);
    return current;
}

// A request the server refuses (BadWindow), answered before this returns.
void causeError (Display* display)
{
    XUnmapWindow (display, 0x3fffff);
    XSync (display, False);
}

struct Counts
{
    int host, over;
};

Counts errorsFrom (Display* display)
{
    hostErrors = overErrors = 0;
    causeError (display);
    return { hostErrors, overErrors };
}

class XErrorTrapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ours = XOpenDisplay (nullptr);
        hosts = XOpenDisplay (nullptr);
        ASSERT_NE (ours, nullptr);
        ASSERT_NE (hosts, nullptr);
        XSetErrorHandler (hostHandler);
    }

    void TearDown() override
    {
        if (ours != nullptr)
            XCloseDisplay (ours);
        if (hosts != nullptr)
            XCloseDisplay (hosts);
    }

    Display* ours = nullptr;
    Display* hosts = nullptr;
};
} // namespace

TEST_F (XErrorTrapTest, KeepsOurConnectionsErrorsWhileWindowsExistAndThenPutsTheHostsHandlerBack)
{
    const auto keptBefore = XErrorTrap::errorsKept();
    XErrorTrap::windowCreated (ours);
    XErrorTrap::windowCreated (ours);

    EXPECT_EQ (errorsFrom (ours).host, 0);
    EXPECT_EQ (XErrorTrap::errorsKept(), keptBefore + 1);
    EXPECT_EQ (errorsFrom (hosts).host, 1) << "the host's own errors still reach it";

    XErrorTrap::windowDestroyed();
    EXPECT_EQ (errorsFrom (ours).host, 0) << "one window is still there";

    XErrorTrap::windowDestroyed();
    EXPECT_EQ (currentHandler(), hostHandler);
    EXPECT_EQ (errorsFrom (ours).host, 1);
    EXPECT_EQ (errorsFrom (hosts).host, 1);

    XErrorTrap::windowDestroyed(); // one too many changes nothing
    EXPECT_EQ (currentHandler(), hostHandler);
}

// A host that installs a handler over ours while our window is open: theirs stays the process's
// handler after our last window, every error reaches each of the host's handlers once, and a
// window opened again traps our errors again without looping between the two.
TEST_F (XErrorTrapTest, AHandlerInstalledOverOursStaysAndEveryErrorReachesTheHostOnce)
{
    struct Case
    {
        const char* name;
        Handler over;
        int hostSeesWhenOverChains;
    };
    for (const auto& c : { Case { "hands on", chainingHandler, 1 }, Case { "ends there", endingHandler, 0 } })
    {
        SCOPED_TRACE (c.name);
        XSetErrorHandler (hostHandler);

        XErrorTrap::windowCreated (ours);
        handlerBelowOver = XSetErrorHandler (c.over);

        auto counts = errorsFrom (ours);
        EXPECT_EQ (counts.over, 1);
        EXPECT_EQ (counts.host, 0) << "ours still keeps them, reached through theirs";
        counts = errorsFrom (hosts);
        EXPECT_EQ (counts.over, 1);
        EXPECT_EQ (counts.host, c.hostSeesWhenOverChains);

        XErrorTrap::windowDestroyed();
        EXPECT_EQ (currentHandler(), c.over) << "the host's later handler is not taken away";
        for (auto* display : { ours, hosts })
        {
            counts = errorsFrom (display);
            EXPECT_EQ (counts.over, 1);
            EXPECT_EQ (counts.host, c.hostSeesWhenOverChains) << "ours only hands on now";
        }

        // Open again: ours in front of theirs, which may call ours again.
        XErrorTrap::windowCreated (ours);
        counts = errorsFrom (ours);
        EXPECT_EQ (counts.over, 0);
        EXPECT_EQ (counts.host, 0);
        counts = errorsFrom (hosts);
        EXPECT_EQ (counts.over, 1);
        EXPECT_EQ (counts.host, c.hostSeesWhenOverChains);

        XErrorTrap::windowDestroyed();
        EXPECT_EQ (currentHandler(), c.over);
        counts = errorsFrom (hosts);
        EXPECT_EQ (counts.over, 1);
        EXPECT_EQ (counts.host, c.hostSeesWhenOverChains);
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
