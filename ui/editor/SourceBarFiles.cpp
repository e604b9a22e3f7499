// The source bar's two actions that produce files: recording and export.
#include "ui/editor/SourceBar.h"

#include "processor/AudioFileFormats.h"
#include "processor/OfflineRenderer.h"
#include "ui/editor/StandaloneBridge.h"
#include "ui/toolkit/Translation.h"

namespace temolan
{
namespace
{
constexpr double lowestEngineRate = 44100.0;
constexpr double highestEngineRate = 192000.0;

bool refersToSameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget());
}
} // namespace

int recordFormatFromSetting (int setting)
{
    return juce::jlimit (0, 2, setting);
}

juce::File defaultExportTarget (const juce::File& source)
{
    return source.getSiblingFile (source.getFileNameWithoutExtension() + " (TEMOLAN).wav");
}

juce::File exportTargetFor (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.getFileExtension().equalsIgnoreCase (".wav"))
        return chosen;

    return chosen.withFileExtension (".wav");
}

void SourceBar::toggleRecording()
{
    if (recorder == nullptr)
        return;

    if (recorder->isRecording())
    {
        juce::String error;
        const bool complete = recorder->stop (&error);
        const auto take = recorder->getFile();
        const auto name = take.getFileName();
        const bool inRecordingsFolder = take.getParentDirectory() == recordingsFolder();
        recordButton.setActive (false);

        // Every ending says where the take really is. A take that could not be written
        // completely keeps what reached the disk; saying it was saved would hide the loss. A
        // take whose folder was removed while recording was written back, and the notice says
        // where; a take that could not be written back is lost, and the notice says so.
        if (recorder->wasTakeLost())
            message = tr ("Recording lost: the take was removed while recording");
        else if (! complete)
            message = inRecordingsFolder ? tr ("Recording incomplete, what was written is in Music/TEMOLAN: {file}", { { "file", name } })
                                         : tr ("Recording incomplete, what was written is in {path}", { { "path", take.getFullPathName() } });
        else if (recorder->wasTakeWrittenBack())
            message = inRecordingsFolder ? tr ("The take was removed while recording and has been saved again to Music/TEMOLAN: {file}", { { "file", name } })
                                         : tr ("The take was removed while recording and has been saved again to {path}", { { "path", take.getFullPathName() } });
        else
            message = tr ("Saved to Music/TEMOLAN: {file}", { { "file", name } });

        messageTicks = savedNoticeTicks;
        repaint();

        if (recorder->wasTakeLost())
            showMessage (tr ("Record"), error);
        else if (! complete)
            showMessage (tr ("Record"), error + "\n" + take.getFullPathName());
        else if (recorder->wasTakeWrittenBack() && ! inRecordingsFolder)
            showMessage (tr ("Record"), message);

        return;
    }

    // The shell is still opening its device (the window is live meanwhile): the take starts
    // once it runs, as it did when the window waited for the device; a second press withdraws.
    if (standalone::isDeviceOpening())
    {
        recordWhenDeviceRuns = ! recordWhenDeviceRuns;
        return;
    }

    recordWhenDeviceRuns = false;
    const int format = recordFormatFromSetting (settings->getRecordFormat());
    const auto file = recordingFileFor (juce::Time::getCurrentTime(), format);

    // The processor keeps its last rate after the device stopped; a take then stays empty.
    const double rate = standalone::isActive() && ! standalone::isDeviceRunning() ? 0.0 : processor.getSampleRate();

    juce::String error;

    if (! recorder->start (file, rate, format, &error))
    {
        showMessage (tr ("Record"), error);
        return;
    }

    if (processor.getInputSource() == audioFile && filePlayer != nullptr && filePlayer->hasFile()
        && ! filePlayer->isPlaying())
        filePlayer->play();

    message.clear();
    blinkCount = 0;
    recordButton.setActive (true);
}

void SourceBar::exportFile()
{
    if (filePlayer == nullptr || ! filePlayer->hasFile())
    {
        showMessage (tr ("Export"), tr ("Open an audio file first. The export renders that file through the current settings."));
        return;
    }

    if (offlineRenderer.isThreadRunning())
    {
        offlineRenderer.signalThreadShouldExit();
        return;
    }

    if (choosing)
        return;

    const auto source = filePlayer->getFile();
    juce::String rateNotice;

    {
        juce::AudioFormatManager formats;
        registerAudioFileFormats (formats);

        if (auto reader = createAudioFileReader (formats, source))
            if (reader->sampleRate < lowestEngineRate || reader->sampleRate > highestEngineRate)
                rateNotice = tr ("TEMOLAN works from 44.1 to 192 kHz. This file is {rate} Hz, so it would be exported unchanged.",
                                 { { "rate", juce::String (juce::roundToInt (reader->sampleRate)) } });
    }

    FileRequest request;
    request.title = tr ("Export processed audio");
    request.initialFile = defaultExportTarget (source);
    request.filter = "*.wav";
    request.save = true;

    juce::Component::SafePointer<SourceBar> safe (this);
    askForFile (request, [safe, source] (const juce::File& chosen)
    {
        if (safe != nullptr && chosen != juce::File())
            safe->exportChosenFile (chosen, source);
    });

    // Opened after the save dialog, so it is the one on top: only the newest modal window
    // takes clicks, and a notice beneath the dialog could not be answered.
    if (rateNotice.isNotEmpty())
        showMessage (tr ("Export"), rateNotice);
}

void SourceBar::exportChosenFile (const juce::File& chosen, const juce::File& source)
{
    const auto target = exportTargetFor (chosen);

    if (refersToSameFile (target, source))
    {
        showMessage (tr ("Export"), tr ("The export cannot replace the file it is made from. Choose another name."));
        return;
    }

    // A long source name gives a default name ("... (TEMOLAN).wav") that the file system
    // cannot hold; the folder itself is fine.
    if (OfflineRenderer::isNameTooLong (target))
    {
        showMessage (tr ("Export"), tr ("The file name is too long: {file}. Choose a shorter name.",
                                        { { "file", target.getFileName() } }));
        return;
    }

    // The dialog asked about the name it was given; the ".wav" put in its place may be
    // another file that exists.
    if (target != chosen && target.exists())
    {
        juce::Component::SafePointer<SourceBar> safe (this);
        showBox (juce::MessageBoxOptions()
                     .withIconType (juce::MessageBoxIconType::WarningIcon)
                     .withTitle (tr ("Export"))
                     .withMessage (tr ("{file} already exists. Replace it?", { { "file", target.getFileName() } }))
                     .withButton (tr ("Replace"))
                     .withButton (tr ("Cancel"))
                     .withAssociatedComponent (this),
                 [safe, target, source] (int button)
                 {
                     if (safe != nullptr && button == 1)
                         safe->startExport (target, source);
                 });
        return;
    }

    startExport (target, source);
}

void SourceBar::startExport (const juce::File& target, const juce::File& source)
{
    ExportJob job;
    job.source = source;
    job.target = target;

    if (auto xml = processor.getPresetManager().createStateXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, job.state);

    const bool alreadyRunning = offlineRenderer.isThreadRunning();
    message = tr ("Exporting...");

    juce::Component::SafePointer<SourceBar> safe (this);
    const bool started = offlineRenderer.start (job, [safe] (bool ok, const juce::String& result)
    {
        if (safe != nullptr)
            safe->exportFinished (ok, result);
    });

    if (! started)
    {
        message = alreadyRunning ? tr ("Export not started: another export is still running.")
                                 : tr ("Export not started: the export could not begin.");
        showMessage (tr ("Export"), message);
    }

    repaint();
}

void SourceBar::exportFinished (bool ok, const juce::String& result)
{
    message = result;
    repaint();

    if (! ok)
        showMessage (tr ("Export"), result);
}
} // namespace temolan
