/*
 * Makes a fresh temporary folder for a test and points HOME and XDG_CONFIG_HOME at it and its
 * .config child until the TempFolder is destroyed. readEnv records whether each variable was set
 * and its value, and restoreEnv later either puts that value back or unsets the variable, so a
 * variable that was absent stays absent. The constructor creates both folders before it changes
 * the environment, and the destructor restores the environment before it deletes the folder.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <string>

namespace temolan::test
{
namespace
{
    bool readEnv (const char* name, juce::String& value)
    {
        if (const char* v = std::getenv (name))
        {
            value = v;
            return true;
        }
        return false;
    }

    void restoreEnv (const char* name, bool had, const juce::String& value)
    {
        // had is false when the variable did not exist before, so it is removed rather than left
        // set.
        if (had)
            setenv (name, value.toRawUTF8(), 1);
        else
            unsetenv (name);
    }
} // namespace

TempFolder::TempFolder()
{
    // mkdtemp claims the name atomically: test programs that run side by side (ctest -j)
    // must never share, and then delete, each other's folder.
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("temolan-test-XXXXXX").getFullPathName();
    std::string path (pattern.toStdString());
    if (mkdtemp (path.data()) != nullptr)
        folder = juce::File (path);
    else
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("temolan-test", "", false);
    folder.createDirectory();
    folder.getChildFile (".config").createDirectory();

    hadHome = readEnv ("HOME", savedHome);
    hadConfig = readEnv ("XDG_CONFIG_HOME", savedConfig);
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
}

TempFolder::~TempFolder()
{
    restoreEnv ("HOME", hadHome, savedHome);
    restoreEnv ("XDG_CONFIG_HOME", hadConfig, savedConfig);
    folder.deleteRecursively();
}
} // namespace temolan::test
