/*
 * Checks how the platform layer behaves on Linux. The package, setup-path and code-signer queries
 * give empty answers and trustNoSignature, and startProgram hands its arguments over verbatim with
 * no shell in between. The private-file helpers make owner-only folders and files and refuse
 * links, existing entries and folders open to others. Each test works in its own TempFolder, and
 * modeOf reads permission bits back for comparison with 0700 and 0600.
 */
#include <gtest/gtest.h>

#include "platform/PrivateFiles.h"
#include "platform/SystemCalls.h"
#include "support/TempFolder.h"

#include <sys/stat.h>
#include <thread>

namespace bmc::platform::test
{
namespace
{
// lstat makes a symbolic link report its own mode, not its target's. The 07777 mask keeps the
// setuid, setgid and sticky bits, so 04700 would not pass as 0700. A failed lstat returns all
// ones, which matches no expected mode.
juce::uint32 modeOf (const juce::File& file)
{
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0xffffffffu;
    return (juce::uint32) (info.st_mode & 07777);
}
} // namespace

TEST (PlatformLayer, LinuxStandIns)
{
    EXPECT_FALSE (runsAsAppPackage());
    EXPECT_TRUE (readSetupAppPath ("{00000000-0000-0000-0000-000000000000}").isEmpty());
    EXPECT_TRUE (currentModuleFile().existsAsFile());

    const auto signer = readCodeSigner (currentModuleFile());
    EXPECT_TRUE (signer.subject.isEmpty() && signer.issuer.isEmpty() && signer.thumbprint.isEmpty());
    EXPECT_EQ (verifyCodeTrust (currentModuleFile()), trustNoSignature);
}

TEST (PlatformLayer, StartProgramUsesNoShell)
{
    temolan::test::TempFolder temp;
    const auto folder = temp.getFolder();
    const auto output = folder.getChildFile ("arguments.txt");
    const auto script = folder.getChildFile ("installer.sh");
    // The script prints each argument on a line into a .part file and renames it only afterwards,
    // so the wait loop below sees the output file only once every line is in it.
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                         + output.getFullPathName() + ".part\"\nmv \"" + output.getFullPathName()
                                         + ".part\" \"" + output.getFullPathName() + "\"\n",
                                         false, false, "\n"));

    // Each of these would change if a shell parsed the command: the space would split the second,
    // the semicolon would run touch and create the pwned file, and $(id) would be replaced by its
    // output.
    const juce::StringArray arguments { "/LANG=ru", "two words", "x; touch " + folder.getChildFile ("pwned").getFullPathName(),
                                        "$(id)" };

    // A file that may not be executed is refused without starting anything.
    ASSERT_TRUE (script.setExecutePermission (false));
    EXPECT_FALSE (startProgram (script, arguments));
    EXPECT_FALSE (startProgram (folder.getChildFile ("missing.sh"), arguments));

    ASSERT_TRUE (script.setExecutePermission (true));
    // startProgram returns once the program has started, not when it ends, hence the polling for
    // the output file.
    ASSERT_TRUE (startProgram (script, arguments));

    // Ten seconds in 5 ms steps. If the time runs out, the comparison below fails rather than the
    // test hanging.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! output.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    juce::StringArray received;
    received.addLines (output.loadFileAsString());
    received.removeEmptyStrings();
    EXPECT_EQ (received, arguments);
    EXPECT_FALSE (folder.getChildFile ("pwned").exists());
}

TEST (PrivateFiles, RandomNumbersComeFromTheSystem)
{
    const auto a = secureRandom64();
    const auto b = secureRandom64();
    ASSERT_TRUE (a.has_value() && b.has_value());
    // Two values would be equal by chance about once in 2^64 pairs.
    EXPECT_NE (*a, *b);
}

TEST (PrivateFiles, FoldersAreNewAndOwnerOnly)
{
    temolan::test::TempFolder temp;
    const auto folder = temp.getFolder().getChildFile ("fresh");

    ASSERT_TRUE (createPrivateFolder (folder));
    EXPECT_EQ (modeOf (folder), 0700u);
    // createPrivateFolder only makes a new folder, so a second call on the same path fails.
    EXPECT_FALSE (createPrivateFolder (folder));   // exists already

    const auto target = temp.getFolder().getChildFile ("target");
    ASSERT_TRUE (target.createDirectory());
    const auto link = temp.getFolder().getChildFile ("link");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    EXPECT_FALSE (createPrivateFolder (link));
    EXPECT_FALSE (createPrivateFolder (temp.getFolder().getChildFile ("no").getChildFile ("parent")));

    // An existing folder is only taken when it is a real, private folder of this user.
    EXPECT_TRUE (ensurePrivateFolder (folder));
    const auto made = temp.getFolder().getChildFile ("made");
    EXPECT_TRUE (ensurePrivateFolder (made));
    EXPECT_EQ (modeOf (made), 0700u);
    EXPECT_FALSE (ensurePrivateFolder (link));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0755), 0);
    // A folder with mode 0755 is readable by others and is refused, not narrowed.
    EXPECT_FALSE (ensurePrivateFolder (target));
    const auto file = temp.getFolder().getChildFile ("file");
    file.replaceWithText ("x");
    EXPECT_FALSE (ensurePrivateFolder (file));
}

TEST (PrivateFiles, FilesAreCreatedExclusivelyAndNeverThroughALink)
{
    temolan::test::TempFolder temp;
    const auto file = temp.getFolder().getChildFile ("installer.exe");

    {
        // The stream is destroyed at the end of this block, so its bytes are written before the
        // file is read back.
        auto stream = createNewPrivateFile (file);
        ASSERT_NE (stream, nullptr);
        EXPECT_TRUE (stream->write ("abc", 3));
        EXPECT_EQ (stream->getPosition(), 3);
    }
    EXPECT_EQ (file.loadFileAsString(), "abc");
    EXPECT_EQ (modeOf (file), 0600u);
    // Creation is exclusive: an existing file yields nullptr and keeps its contents.
    EXPECT_EQ (createNewPrivateFile (file), nullptr);
    EXPECT_EQ (file.loadFileAsString(), "abc");

    // Neither a link to an existing file nor a dangling link is followed.
    const auto victim = temp.getFolder().getChildFile ("victim.txt");
    victim.replaceWithText ("keep");
    const auto link = temp.getFolder().getChildFile ("link.exe");
    ASSERT_TRUE (victim.createSymbolicLink (link, true));
    EXPECT_EQ (createNewPrivateFile (link), nullptr);
    EXPECT_EQ (victim.loadFileAsString(), "keep");

    const auto dangling = temp.getFolder().getChildFile ("dangling.exe");
    const auto nowhere = temp.getFolder().getChildFile ("nowhere.txt");
    ASSERT_TRUE (nowhere.createSymbolicLink (dangling, true));
    // Following the dangling link would have created nowhere.txt.
    EXPECT_EQ (createNewPrivateFile (dangling), nullptr);
    EXPECT_FALSE (nowhere.exists());
}
} // namespace bmc::platform::test
