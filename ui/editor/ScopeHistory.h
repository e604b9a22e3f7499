#pragma once

namespace temolan
{
/** The newest 4096 dry input samples, for the source bar's live level strip. */
class ScopeHistory
{
public:
    static constexpr int size = 4096;

    void push (const float* samples, int count) noexcept;

    /** Copies the newest min(count, 4096) samples, oldest first. */
    void readLatest (float* destination, int count) const noexcept;

    float ring[size] {};
    int writeIndex = 0;
};
} // namespace temolan
