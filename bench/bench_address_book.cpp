// The address book's search and sections over 10,000 contacts: the filter run on every
// keystroke (substring, then the pinyin walk for letters) beside a plain substring scan of
// the same names, and building the letter sections beside sorting the keys alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CAddressBookController.h"
#include "CEntContactMessageManager2.h"
#include "NSStringExtend.h"

namespace {

// The book holds this many contacts; bookContacts builds exactly that many, so the filter and the
// plain scan see the same set.
constexpr size_t kBookContacts = 10000;

// Built once, on the first call, and shared by every benchmark below, so name and pinyin
// generation is never timed. The surname cycles with each contact, the first given character
// advances every 20 contacts over 30 choices, and two of every three contacts get a second given
// character. For example, i = 0 gives "张三" (0 % 3 is 0), and i = 1 gives "王" + given[0] + given[(0
// + 1) % 30], that is "王三伟".
const std::vector<std::shared_ptr<CContactInfo>>& bookContacts() {
    static const std::vector<std::shared_ptr<CContactInfo>> contacts = [] {
        const char* surnames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周", "吴",
                                  "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
        const char* given[] = {"三", "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军",
                               "洋", "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞",
                               "平", "刚", "桂", "英", "华", "玉", "兰", "萍", "红", "鹏"};
        std::vector<std::shared_ptr<CContactInfo>> out;
        for (size_t i = 0; i < kBookContacts; ++i) {
            auto c = std::make_shared<CContactInfo>();
            std::string name = surnames[i % 20];
            name += given[(i / 20) % 30];
            if (i % 3) name += given[(i / 600 + i) % 30];
            c->setSzUsername(name);
            // Numbers start at 1, so each contact's number is its index plus one.
            c->setNUsernumber(static_cast<int32_t>(i + 1));
            // A failed pinyin conversion leaves an empty list, and the contact stays in the book.
            c->setArUsernamePinYin(
                NSStringExtend::getPinYinFromChiniseString(name).value_or(PinYinList{}));
            out.push_back(c);
        }
        return out;
    }();
    return contacts;
}

// Built once, through the same grouped view and sectionsFromOutput path that BM_BuildSections
// times, so the filter benchmark measures only filtering. The section keys are thrown away.
const std::vector<CAddressBookController::ContactGroup>& bookGroups() {
    static const std::vector<CAddressBookController::ContactGroup> groups = [] {
        ObjectArray<CContactInfo> contacts(bookContacts().begin(), bookContacts().end());
        const Value view = CEntContactMessageManager2::SortOutEntContacts(
            contacts, CEntContactMessageManager2::kViewGrouped);
        std::vector<std::string> keys;
        std::vector<CAddressBookController::ContactGroup> out;
        CAddressBookController::sectionsFromOutput(view, &keys, &out);
        return out;
    }();
    return groups;
}

// Indexed by DenseRange(0, 3): a single letter, two initials, a full syllable and a Chinese
// character.
const char* const kBookTexts[] = {"z", "zs", "zhang", "张"};

void BM_FilterPerKeystroke(benchmark::State& state) {
    const auto& groups = bookGroups();
    const std::string text = kBookTexts[state.range(0)];
    size_t found = 0;
    for (auto _ : state) {
        auto results = CAddressBookController::filterContacts(groups, text);
        // Only the last iteration's count is kept, for the label.
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.SetLabel(text + " -> " + std::to_string(found));
}
BENCHMARK(BM_FilterPerKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_PlainSubstringScan(benchmark::State& state) {
    const auto& contacts = bookContacts();
    const std::string text = kBookTexts[state.range(0)];
    for (auto _ : state) {
        size_t found = 0;
        for (const auto& c : contacts)
            if (c->szUsername()->find(text) != std::string::npos) ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(text);
}
BENCHMARK(BM_PlainSubstringScan)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_BuildSections(benchmark::State& state) {
    // The array is copied once, outside the loop, so each iteration times only sorting the view
    // and cutting sections.
    ObjectArray<CContactInfo> contacts(bookContacts().begin(), bookContacts().end());
    for (auto _ : state) {
        const Value view = CEntContactMessageManager2::SortOutEntContacts(
            contacts, CEntContactMessageManager2::kViewGrouped);
        std::vector<std::string> keys;
        std::vector<CAddressBookController::ContactGroup> groups;
        // Fresh vectors each pass, so every iteration builds its sections from empty.
        CAddressBookController::sectionsFromOutput(view, &keys, &groups);
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_BuildSections)->Unit(benchmark::kMillisecond);

void BM_SortKeysOnly(benchmark::State& state) {
    // Each key is the contact's pinyin syllables joined together, built before timing starts.
    std::vector<std::string> keys;
    for (const auto& c : bookContacts()) {
        std::string key;
        for (const auto& s : c->arUsernamePinYin()) key += s;
        keys.push_back(key);
    }
    for (auto _ : state) {
        // Each pass sorts a new copy, because sorting in place would hand later iterations input
        // that is already sorted. The copy's cost is inside the timing.
        auto copy = keys;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortKeysOnly)->Unit(benchmark::kMillisecond);

}  // namespace
