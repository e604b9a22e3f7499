#include "processor/TemolanAudioProcessor.h"
#include "ui/editor/EditorFactory.h"

// What every deliverable's shell creates: the processor, given the maker of its interface.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new temolan::TemolanAudioProcessor (true);
    processor->setEditorFactory (createTemolanEditor);
    return processor;
}
