#pragma once
// A whole engine with null audio and a fake system, for driving the core through its clock.

#include "engine/core/Engine.h"
#include "engine/core/NullAudio.h"

namespace qh::test {

struct EngineFixture {
    NullAudio audio;
    FakeSystem system;
    Engine engine{audio, system, 42};
};

}  // namespace qh::test
