// The achievements loader as the first menu runs it: "achievements.json" read from disk as plain
// JSON, the record with its score list, repaired or replaced as needed. Besides not crashing:
// - whatever the loader did not take as it stood is kept aside byte for byte, never lost;
// - the file it leaves behind loads without repair and gives the record in memory;
// - the score list in memory is sorted, highest first, and holds at most six entries;
// - saveAll() writes a file that loads back to the same record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "state/gameState.h"
#include "state/save.h"
#include "engine/core/engine.h"
#include "engine/core/nullAudio.h"
#include "tests/support/fakeSystem.h"
#include "engine/core/sheets.h"
#include "fuzzSupport.h"
#include "state/achiev.h"
#include "services/files/atomicFile.h"
#include "services/gamenet/gameNetwork.h"

namespace {

namespace fs = std::filesystem;

class NoSheets : public qh::SheetLoader {
public:
    qh::SheetPtr loadSheet(const std::string&, const std::string&) override { return nullptr; }
    qh::SheetPtr loadImage(const std::string&) override { return nullptr; }
};

struct World {
    fs::path docs = qh::fuzz::documentsDir("achiev");
    qh::NullAudio audio;
    qh::FakeSystem system;
    qh::Engine engine{audio, system, 1};
    NoSheets sheets;
    Save save{docs};
    qh::GameState gs{qh::GameServices{engine, sheets, save}};
    qh::GameNetwork net{engine.timers, [this] {
                            qh::GameNetworkOptions o;
                            o.documentsDir = docs;
                            return o;
                        }()};
};

World& world() {
    static World* w = new World;
    return *w;
}

bool sameRecord(const qh::AchievRecord& a, const qh::AchievRecord& b) {
    return a.achievements == b.achievements && a.scores == b.scores;
}

// The record as the loader keeps it: read, then sorted and cut to the six best.
std::optional<qh::ReadRecord> readBack(World& w) {
    const auto stored = w.save.loadTable1(qh::Achiev::kFile);
    if (!stored) return std::nullopt;
    auto read = qh::readRecord(*stored);
    if (read) {
        qh::sortScores(read->record.scores);
        if (read->record.scores.size() > qh::Achiev::kMaxScores) read->record.scores.resize(qh::Achiev::kMaxScores);
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qh::fuzz::quietLogs();
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return -1;
    World& w = world();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const fs::path file = w.docs / qh::Achiev::kFile;
    for (const auto& old : qh::keptAside(file)) fs::remove(old);
    qh::fuzz::writeFile(file, input);

    qh::Achiev achiev(w.gs, w.net, [] { return std::string("06/15/2013"); });
    const qh::AchievRecord& record = achiev.record();

    // Kept as it stood, or kept aside whole.
    const auto kept = qh::keptAside(file);
    const auto asideNow = kept.empty() ? std::nullopt : qh::fuzz::readFile(kept.back());
    if (asideNow) qh::fuzz::check(*asideNow == input, "the file kept aside is not the file that was there");

    const auto left = readBack(w);
    qh::fuzz::check(left.has_value(), "the achievements file left behind does not load");
    if (!asideNow) {
        // Nothing set aside: the file was used as it stood, so it must read without repair.
        qh::fuzz::check(qh::fuzz::readFile(file) == input, "the file changed without being kept aside first");
        qh::fuzz::check(!left->repaired, "a damaged file was used without being kept aside");
    } else {
        qh::fuzz::check(!left->repaired, "the file written in place of a damaged one needs repair itself");
    }
    qh::fuzz::check(sameRecord(left->record, record), "the record in memory is not the one on disk");

    const auto& scores = achiev.getScore();
    qh::fuzz::check(scores.size() <= qh::Achiev::kMaxScores, "more than six scores kept");
    qh::fuzz::check(std::is_sorted(scores.begin(), scores.end(),
                                   [](const qh::ScoreEntry& a, const qh::ScoreEntry& b) { return a.score > b.score; }),
                    "the score list is not highest first");

    // A game filed and saved: the file gives the record back.
    achiev.addScore(int64_t{1234});
    qh::fuzz::check(achiev.saveAll(), "saveAll failed on a writable folder");
    const auto saved = readBack(w);
    qh::fuzz::check(saved && !saved->repaired && sameRecord(saved->record, achiev.record()),
                    "saveAll wrote a file that does not load back to the record");
    w.gs.achievStash.clear();
    return 0;
}
