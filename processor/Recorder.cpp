#include "processor/Recorder.h"

Recorder::Recorder() = default;
Recorder::~Recorder() = default;

void Recorder::write (const float* const*, int) {}
