/*
 * Creates a new editor for the processor; the caller owns the returned object.
 */
#include "ui/editor/EditorFactory.h"

#include "ui/editor/TemolanAudioProcessorEditor.h"

juce::AudioProcessorEditor* createTemolanEditor (temolan::TemolanAudioProcessor& processor)
{
    return new temolan::TemolanAudioProcessorEditor (processor);
}
