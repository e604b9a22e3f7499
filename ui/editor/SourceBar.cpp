#include "ui/editor/SourceBar.h"

namespace temolan
{
SourceBar::SourceBar (TemolanAudioProcessor& processorToDrive, const ScopeHistory& scope,
                      OfflineRenderer& renderer)
    : processor (processorToDrive), scopeHistory (scope), offlineRenderer (renderer)
{
    // In the plug-ins there is nothing to drive.
    if (processor.filePlayer == nullptr)
        setInterceptsMouseClicks (false, false);
}
} // namespace temolan
