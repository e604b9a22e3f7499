/*
 * Gives tests the folder named at build time by TEMOLAN_TEST_OUTPUT_DIR and creates it on every
 * call; without the macro the file does not compile.
 */
#include "support/TestOutput.h"

#ifndef TEMOLAN_TEST_OUTPUT_DIR
 #error "The build sets TEMOLAN_TEST_OUTPUT_DIR to a folder in the build tree"
#endif

namespace temolan::test
{
juce::File testOutputFolder()
{
    const juce::File folder (juce::String::fromUTF8 (TEMOLAN_TEST_OUTPUT_DIR));
    folder.createDirectory();
    return folder;
}
} // namespace temolan::test
