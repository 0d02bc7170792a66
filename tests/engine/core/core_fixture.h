#pragma once
// A whole engine with null audio and a fake system, for driving the core through its clock.

#include "engine/core/engine.h"
#include "tests/support/audioRecorder.h"
#include "tests/support/fakeSystem.h"

namespace qh::test {

struct EngineFixture {
    AudioRecorder audio;
    FakeSystem system;
    Engine engine{audio, system, 42};
};

}  // namespace qh::test
