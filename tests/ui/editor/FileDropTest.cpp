/*
 * Tests how the editor handles dragged and dropped files: which paths a drag shows interest in,
 * and which file a drop opens in the file player. A rig built with { true } is the standalone
 * editor, which accepts audio paths. A default rig is the plug-in, which refuses every path and
 * has no file player. A drop opens the first listed file the source bar can open, and the drop
 * ends the drag outline.
 */
#include "AudioFileTestSupport.h"
#include "SourceBarTestAccess.h"
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace temolan::test
{
namespace
{
using Access = EditorTestAccess;
} // namespace

TEST (FileDrops, WhichPathsADragAccepts)
{
    // The { true } option gives the standalone editor, and only that editor takes drops.
    EditorRig standalone ({ true });
    EditorRig plugIn;
    // A path of over 10000 characters, showing that length alone does not refuse a drag.
    const auto longName = "/tmp/" + juce::String::repeatedString ("long/", 2000) + "voice.wav";

    struct Case
    {
        juce::String path;
        bool accepted;
    };
    // Paths are judged by their last extension, so ".tar.gz" fails on ".gz". "take.wa" passes as
    // the start of a listed extension and is checked again when dropped.
    const Case cases[] = {
        { "/music/voice.wav", true },
        { "/music/VOICE.WAV", true },
        { "/music/take.FLAC", true },
        { "/music/take.ogg", true },
        { "/music/backup.tar.gz", false },     // judged by ".gz" alone
        { "/music/voice.wav.gz", false },
        { "/music/take.wa", true },           // the start of a listed one; the drop asks again
        { "/music/README", false },
        { "/music/my.takes/voice", false },   // the dot is in a folder name
        { "/music/voice.", false },
        { "/music/.wav", true },
        { "voice.wav", false },               // not a path a drop delivers
        { "", false },
        { longName, true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (standalone.editor->isInterestedInFileDrag (juce::StringArray (c.path)), c.accepted) << c.path;
        // The plug-in refuses each path, audio or not.
        EXPECT_FALSE (plugIn.editor->isInterestedInFileDrag (juce::StringArray (c.path))) << c.path;
    }

    EXPECT_FALSE (standalone.editor->isInterestedInFileDrag ({}));
    // One acceptable path among others is enough.
    EXPECT_TRUE (standalone.editor->isInterestedInFileDrag ({ "/a/readme.txt", "/a/b", "/a/voice.aiff" }));

    juce::StringArray many;
    for (int i = 0; i < 5000; ++i)
        many.add ("/a/notes" + juce::String (i) + ".txt");
    // 5000 non-audio names give no match, and the one audio name added at the end still counts.
    EXPECT_FALSE (standalone.editor->isInterestedInFileDrag (many));
    many.add ("/a/voice.wav");
    EXPECT_TRUE (standalone.editor->isInterestedInFileDrag (many));
}

TEST (FileDrops, TheFirstFileTheSourceBarCanOpenIsOpened)
{
    EditorRig rig ({ true });
    auto& editor = *rig.editor;
    auto& player = *rig.processor->getFilePlayer();
    // All files this test makes go in the rig's home folder.
    const auto folder = rig.home.getFolder();

    const auto first = folder.getChildFile ("first.wav");
    const auto second = folder.getChildFile ("second.wav");
    const auto dottedFolder = folder.getChildFile ("folder.wav");
    // Two files with two channels of 4800 samples at 48 kHz, 0.1 s each.
    for (const auto& file : { first, second })
        writeAudioFile (file, 48000.0, { std::vector<float> (4800, 0.1f), std::vector<float> (4800, -0.1f) });
    // A folder named like a WAV file, so the drop must check what the path is and not only its
    // name.
    ASSERT_TRUE (dottedFolder.createDirectory());
    folder.getChildFile ("notes.txt").replaceWithText ("x");

    editor.fileDragEnter ({ first.getFullPathName() }, 10, 10);
    EXPECT_TRUE (Access::fileDragOver (editor));

    // Refused first: a text file, a folder with an audio name, a name without extension.
    editor.filesDropped ({ folder.getChildFile ("notes.txt").getFullPathName(), dottedFolder.getFullPathName(),
                           folder.getChildFile ("plain").getFullPathName(), second.getFullPathName(), first.getFullPathName() },
                         10, 10);
    // The drop ends the outline that fileDragEnter turned on.
    EXPECT_FALSE (Access::fileDragOver (editor));
    // second.wav is opened rather than first.wav because it comes earlier in the list and is the
    // first the source bar can open.
    EXPECT_EQ (player.getFile(), second);
    // The refused entries before it leave no error message.
    EXPECT_TRUE (SourceBarTestAccess (Access::sourceBar (editor)).message.isEmpty()) << SourceBarTestAccess (Access::sourceBar (editor)).message;

    // Nothing that can be opened: nothing changes.
    editor.filesDropped ({ folder.getChildFile ("notes.txt").getFullPathName(), "relative.wav" }, 0, 0);
    // An empty drop leaves the player as it was.
    editor.filesDropped ({}, 0, 0);
    EXPECT_EQ (player.getFile(), second);

    // A drag that leaves ends the outline.
    editor.fileDragEnter ({ first.getFullPathName() }, 10, 10);
    editor.fileDragExit ({ first.getFullPathName() });
    EXPECT_FALSE (Access::fileDragOver (editor));
}

TEST (FileDrops, ThePluginsOpenNothing)
{
    EditorRig rig;
    const auto file = rig.home.getFolder().getChildFile ("voice.wav");
    writeAudioFile (file, 48000.0, { std::vector<float> (480, 0.0f) });
    rig.editor->filesDropped ({ file.getFullPathName() }, 0, 0);
    // The plug-in has no file player, so a drop has nothing to open.
    EXPECT_EQ (rig.processor->getFilePlayer(), nullptr);
}
} // namespace temolan::test
