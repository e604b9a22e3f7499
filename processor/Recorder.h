#pragma once

// Records the processed output of the standalone program to a file.
class Recorder
{
public:
    Recorder();
    ~Recorder();

    void write (const float* const* channels, int numSamples);
    bool isRecording() const noexcept { return false; }
};
