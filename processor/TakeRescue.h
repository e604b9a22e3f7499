#pragma once

#include <juce_core/juce_core.h>

namespace temolan
{
/** A second, read-only handle on a take's file, opened as the recording starts.

    When the take's folder is removed while recording, the recorder writes on into the open
    file, which then lives on without a name and would vanish when it is closed. At the end the
    take is written back from this handle: into its folder, made again, or, when that cannot
    be, into the user's home folder. */
class TakeRescue
{
public:
    /** writeDescriptor: the open descriptor the take is written through; file: its path. */
    TakeRescue (int writeDescriptor, const juce::File& file);
    ~TakeRescue();

    enum class Outcome { inPlace, writtenBack, lost };

    /** Call once the take is complete and its writer closed. When the file no longer stands at
        its path, writes the take back to a free name (see numberedTakeName) in its folder or
        in the home folder, and sets file to where it went. */
    Outcome restore (juce::File& file);

private:
    bool stillInPlace (const juce::File& file) const;
    /** 0 when the take was copied into the new file target; EEXIST when the name is taken;
        another error number when the file cannot be made or written (a failed copy is
        removed). */
    int copyInto (const juce::File& target) const;

    int readDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (TakeRescue)
};

/** "<name> (<number>)<extension>" beside file; number 1 (or less) is the file itself. */
juce::File numberedTakeName (const juce::File& file, int number);

/** Beyond this many takes of one name something else is wrong: give up rather than spin. */
constexpr int maxTakeNameAttempts = 10000;
} // namespace temolan
