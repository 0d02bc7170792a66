#pragma once
// The application shell on a virtual clock: the shared world with a sheet loader that makes
// frame tables without any image files.

#include "tests/support/world.h"

namespace qh::test {

struct AppFixture : BasicWorld<FakeSheets> {
    AppFixture() : BasicWorld<FakeSheets>(WorldOptions{.tag = "docs"}) { system.resources = "/res"; }
};

}  // namespace qh::test
