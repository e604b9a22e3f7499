#include "ui/editor/PresetBrowser.h"

namespace temolan
{
PresetBrowser::PresetBrowser (PresetManager& presetsToShow)
    : presetManager (presetsToShow)
{
}
} // namespace temolan
