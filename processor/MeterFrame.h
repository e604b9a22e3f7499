#pragma once

namespace temolan
{
/** What the band meter saw in 5 ms of audio (at least 16 samples); the editor's history
    keeps these. Levels in dB, -120 standing for silence. */
struct MeterFrame
{
    float inputDb = -120.0f;         // peak of the mono dry input
    float bandDb = -120.0f;          // peak of the high-passed mono dry input
    float outputBandDb = -120.0f;    // peak of the high-passed mono output
    float bandReductionDb = 0.0f;    // how much the band came down, at most 0
    float gainReductionDb = 0.0f;    // lowest engine gain reduction of the frame, at most 0
    float detectorDb = -120.0f;      // highest engine detector level of the frame
    bool active = false;             // the engine treated sibilance during the frame
    bool listening = false;          // for part of the frame what went out was not the processed
                                     // voice (a listen mode, bypass, a rate the engine refused):
                                     // bandReductionDb is 0 and the frame says nothing of the voice
};
} // namespace temolan
