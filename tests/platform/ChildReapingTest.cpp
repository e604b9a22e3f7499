#include <gtest/gtest.h>

#include "platform/ChildReaping.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bmc::platform::test
{
namespace
{
using temolan::test::pumpMessagesUntil;

const juce::StringArray leftBehindByJuce { "gsettings", "dconf" };

struct Child
{
    int pid = 0;
    char state = 0;
    juce::String name;
};

// This process's children as /proc lists them.
std::vector<Child> children()
{
    std::vector<Child> found;
    auto* processes = ::opendir ("/proc");
    if (processes == nullptr)
        return found;
    while (const auto* item = ::readdir (processes))
    {
        const juce::String name (item->d_name);
        if (name.isEmpty() || ! name.containsOnly ("0123456789"))
            continue;
        // /proc files report a size of 0: read them as a stream.
        std::ifstream stream ("/proc/" + name.toStdString() + "/stat");
        const juce::String text (std::string (std::istreambuf_iterator<char> (stream), {}));
        const int close = text.lastIndexOfChar (')');
        const auto fields = juce::StringArray::fromTokens (text.substring (close + 1).trimStart(), " ", {});
        if (close < 0 || fields.size() < 2 || fields[1].getIntValue() != (int) ::getpid())
            continue;
        found.push_back ({ text.getIntValue(), (char) fields[0][0], text.substring (text.indexOfChar ('(') + 1, close) });
    }
    ::closedir (processes);
    return found;
}

std::vector<Child> childrenNamed (const juce::String& name)
{
    auto all = children();
    std::vector<Child> named;
    for (const auto& child : all)
        if (child.name == name)
            named.push_back (child);
    return named;
}

bool reaperInstalled()
{
    static const bool installed = reapChildrenAsTheyEnd (leftBehindByJuce);
    return installed;
}

// A program that sleeps, under the name given: a copy of sleep(1).
juce::File sleeperNamed (const juce::File& folder, const juce::String& name)
{
    const auto copy = folder.getChildFile (name);
    juce::File ("/bin/sleep").copyFileTo (copy);
    copy.setExecutePermission (true);
    return copy;
}

// As JUCE asks the desktop a question: start the child, give it 200 ms, let go of it.
void askAndLetGo (const juce::File& program, const juce::String& seconds)
{
    juce::ChildProcess question;
    ASSERT_TRUE (question.start (juce::StringArray { program.getFullPathName(), seconds }, juce::ChildProcess::wantStdOut));
    EXPECT_FALSE (question.waitForProcessToFinish (200)) << "the child answered before it was let go of";
}
} // namespace

TEST (ChildReaping, ChildrenJuceLetsGoOfAreCollectedAsTheyEnd)
{
    ASSERT_TRUE (reaperInstalled());
    temolan::test::TempFolder temp;

    struct Case { const char* name; bool collected; };
    for (const auto& c : { Case { "gsettings", true }, Case { "dconf", true }, Case { "helper-sleep", false } })
    {
        SCOPED_TRACE (c.name);
        askAndLetGo (sleeperNamed (temp.getFolder(), c.name), "1");
        ASSERT_EQ (childrenNamed (c.name).size(), 1u);

        // The child ends a second after its start; then it is either gone or waits for its owner.
        const bool settled = pumpMessagesUntil ([&]
        {
            const auto left = childrenNamed (c.name);
            return left.empty() || left.front().state == 'Z';
        });
        ASSERT_TRUE (settled);

        if (c.collected)
        {
            EXPECT_TRUE (pumpMessagesUntil ([&] { return childrenNamed (c.name).empty(); }, 5000))
                << "a defunct " << c.name << " was left behind";
        }
        else
        {
            // Another program's status is its owner's to read: still there after a while.
            pumpMessagesUntil ([] { return false; }, 300);
            const auto left = childrenNamed (c.name);
            ASSERT_EQ (left.size(), 1u);
            EXPECT_EQ (left.front().state, 'Z');
            int status = 0;
            EXPECT_EQ (::waitpid (left.front().pid, &status, 0), left.front().pid);
        }
    }
}

// JUCE's own question for the display scale, with a desktop settings program that answers
// only after JUCE gave up: its schema file is a pipe that the test opens when it chooses.
TEST (ChildReaping, NoDefunctChildAfterADisplayScaleQuery)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";
    if (! juce::File ("/usr/bin/gsettings").existsAsFile())
        GTEST_SKIP() << "no gsettings, so JUCE starts no child for the scale";
    ASSERT_TRUE (reaperInstalled());

    temolan::test::TempFolder temp;
    const auto schemas = temp.getFolder().getChildFile ("gschemas.compiled");
    ASSERT_EQ (::mkfifo (schemas.getFullPathName().toRawUTF8(), 0600), 0);
    const auto oldSchemaDir = juce::SystemStats::getEnvironmentVariable ("GSETTINGS_SCHEMA_DIR", {});
    ::setenv ("GSETTINGS_SCHEMA_DIR", temp.getFolder().getFullPathName().toRawUTF8(), 1);

    // What JUCE does itself when the screens change; its display list is handed out const.
    const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();
    const auto asked = childrenNamed ("gsettings");

    // The settings program may now read its schemas and end.
    const int writer = ::open (schemas.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close (writer);
    if (oldSchemaDir.isEmpty())
        ::unsetenv ("GSETTINGS_SCHEMA_DIR");
    else
        ::setenv ("GSETTINGS_SCHEMA_DIR", oldSchemaDir.toRawUTF8(), 1);

    ASSERT_FALSE (asked.empty()) << "JUCE asked gsettings nothing, or it answered in time";
    EXPECT_TRUE (pumpMessagesUntil ([] { return childrenNamed ("gsettings").empty(); }, 10000));
    for (const auto& child : children())
        EXPECT_NE (child.state, 'Z') << child.name << " (" << child.pid << ") is defunct";
}
} // namespace bmc::platform::test
