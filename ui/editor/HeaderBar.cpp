#include "ui/editor/HeaderBar.h"

namespace temolan
{
HeaderBar::HeaderBar (TemolanAudioProcessor& processorToDrive)
    : processor (processorToDrive)
{
}
} // namespace temolan
