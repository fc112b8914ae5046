#include "ScreenDamage.h"

#include <deque>

#include "CALayer.h"
#include "DisplayCycle.h"
#include "UIView.h"

namespace {

struct Note {
    uint64_t change = 0;
    std::weak_ptr<CALayer> layer;
};

// Notes of changes not yet drawn, in the order counted. A host that never draws (headless)
// leaves them: the oldest go beyond the bound, and a change whose note is gone draws the
// whole screen.
constexpr size_t kMostNotes = 256;
std::deque<Note>& notes() {
    static std::deque<Note> kept;
    return kept;
}

}  // namespace

void ScreenDamage::redisplay(UIView& view) {
    const uint64_t before = DisplayCycle::changeCount();
    view.setNeedsDisplay();
    // Marking counts one change. Anything else counted meanwhile (from another thread) leaves
    // the change un-noted, so that the frame shows the whole screen.
    if (DisplayCycle::changeCount() != before + 1) return;
    auto& kept = notes();
    kept.push_back(Note{before + 1, view.layer()});
    while (kept.size() > kMostNotes) kept.pop_front();
}

bool ScreenDamage::notedBetween(uint64_t since, uint64_t upTo,
                                std::vector<std::shared_ptr<CALayer>>* layers) {
    if (upTo < since) return false;
    std::vector<std::shared_ptr<CALayer>> found;
    uint64_t expected = since + 1;
    for (const Note& note : notes()) {
        if (note.change <= since) continue;
        if (note.change > upTo) break;
        if (note.change != expected) return false;
        auto layer = note.layer.lock();
        if (!layer) return false;
        found.push_back(std::move(layer));
        ++expected;
    }
    if (expected != upTo + 1) return false;
    *layers = std::move(found);
    return true;
}

void ScreenDamage::forget(uint64_t upTo) {
    auto& kept = notes();
    while (!kept.empty() && kept.front().change <= upTo) kept.pop_front();
}
