/*
 * Tests the route plan data object against the fixture's search provider. A plan's result key
 * comes from its search type and direction, and its start and end texts swap when it is reversed.
 * A found route is stored under its key and answered again without searching. The tests count the
 * searches and answers caused by repeats, by a key that is no longer current, and by clearing,
 * cancelling and the own-address lookup. Annotation address lookups, annotation copies and
 * favourites built from records or annotations are checked after that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CCollectedAnnotation.h"
#include "CMapData.h"
#include "CMapRoutePlanData.h"
#include "CTolvaMapAnnotation.h"
#include "MapsTestSupport.h"

namespace {

using namespace mapstest;

// Builds a plan end with coordinate, alias, address and street set, and the city fixed to the one
// string these tests use. The recorded requests later show that the street, not the alias, becomes
// the request node's name.
std::shared_ptr<CTolvaMapAnnotation> routePlanPoint(CLLocationCoordinate2D at, std::string alias,
                                                    std::string address, std::string street) {
    auto a = std::make_shared<CTolvaMapAnnotation>();
    a->setCoordinate(at);
    a->setAliasName(std::move(alias));
    a->setAddress(std::move(address));
    a->addressComponent()->city = "青禾市";
    a->addressComponent()->streetName = std::move(street);
    return a;
}

class RoutePlanTest : public MapsTest {
protected:
    // Each test gets a fresh plan. The start has the alias "Depot" and the end has an empty alias,
    // so the end's texts fall back to its address. Type and direction are left at their defaults,
    // which the first search test shows to be key "0" and a driving request.
    std::shared_ptr<CMapRoutePlanData> plan() {
        auto p = std::make_shared<CMapRoutePlanData>();
        p->setStartAnnotation(routePlanPoint(kDriveFrom, "Depot", "1 West Road", "West Road"));
        p->setEndAnnotation(routePlanPoint(kDriveTo, "", "9 Lake Street", "Lake Street"));
        return p;
    }
};

// One row of the key table: a search type, a direction and the key string the plan must report for
// them.
struct RoutePlanKeyCase {
    int32_t type;
    bool reverse;
    const char* key;
};

TEST_F(RoutePlanTest, KeysFromTypeAndDirection) {
    auto p = plan();
    // Keys follow 2 × type + reverse, written in decimal: type 1 reversed gives 2 + 1 = "3", and
    // type 2 forward gives "4". One plan object is reused across the rows, so each row also shows
    // that the key depends only on the latest type and direction.
    for (const RoutePlanKeyCase& c : {RoutePlanKeyCase{0, false, "0"},
                                      {0, true, "1"},
                                      {1, false, "2"},
                                      {1, true, "3"},
                                      {2, false, "4"},
                                      {2, true, "5"}}) {
        p->setSearchType(c.type);
        p->setReverse(c.reverse);
        EXPECT_EQ(p->planResultKey(), c.key);
    }
}

TEST_F(RoutePlanTest, StartAndEndTextsExchangeWithReverse) {
    auto p = plan();
    // The start has an alias, so its text is the alias rather than its address.
    EXPECT_EQ(p->startAnnotationAddr(), "Depot");
    EXPECT_EQ(p->endAnnotationAddr(), "9 Lake Street");  // no alias: the address
    EXPECT_EQ(p->startAddr(), "Depot");
    EXPECT_EQ(p->endAddr(), "9 Lake Street");
    // Kept so the check below can show that reversing leaves the stored start object in place and
    // only exchanges what startAddr and endAddr return.
    auto start = p->startAnnotation();
    p->setReverse(true);
    EXPECT_EQ(p->startAddr(), "9 Lake Street");
    EXPECT_EQ(p->endAddr(), "Depot");
    EXPECT_EQ(p->startAnnotation(), start);
}

TEST_F(RoutePlanTest, FoundRouteIsStoredAndAnsweredAgainWithoutSearching) {
    auto p = plan();
    int answers = 0;
    bool found = false;
    // The callback gets the plan itself by reference, checked here by address, so a caller can
    // read the result straight from it.
    p->updateRoutePlanComplete([&](bool ok, CMapRoutePlanData& data) {
        found = ok;
        ++answers;
        EXPECT_EQ(&data, p.get());
    });
    // Key "0" is marked running as soon as the request is made, before any answer arrives; the
    // mark turns false once the answer is in.
    EXPECT_EQ(p->dicHistoryPlanResultState().at("0"), true);
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    EXPECT_TRUE(found);
    ASSERT_NE(p->planResult(), nullptr);
    EXPECT_FALSE(p->planResult()->plans().empty());
    EXPECT_EQ(p->dicHistoryPlanResultState().at("0"), false);
    // Exactly one request reached the provider. Its start node is filled from the start
    // annotation's street name and city, not from its alias.
    ASSERT_EQ(provider->requests().size(), 1u);
    EXPECT_EQ(provider->requests()[0].kind, MapRouteKind::Driving);
    EXPECT_EQ(provider->requests()[0].start.name, "West Road");
    EXPECT_EQ(provider->requests()[0].start.cityName, "青禾市");

    // Stored: answered at once.
    p->updateRoutePlanComplete([&](bool ok, CMapRoutePlanData&) {
        found = ok;
        ++answers;
    });
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(provider->requests().size(), 1u);
}

// Reversed walking files under "5", so walking is type 2 in the key table. The request starts at
// the end annotation's street and coordinate and ends at the original start, which means the ends
// are swapped when the request is built.
TEST_F(RoutePlanTest, ReversedWalkingUsesKeyFiveAndStartsAtTheEnd) {
    auto p = plan();
    p->setSearchType(RouteSearchTypeWalking);
    p->setReverse(true);
    int answers = 0;
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++answers; });
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    ASSERT_EQ(provider->requests().size(), 1u);
    EXPECT_EQ(provider->requests()[0].kind, MapRouteKind::Walking);
    EXPECT_EQ(provider->requests()[0].start.name, "Lake Street");
    EXPECT_EQ(provider->requests()[0].start.pt, kDriveTo);
    EXPECT_EQ(provider->requests()[0].end.pt, kDriveFrom);
    EXPECT_EQ(p->dicHistoryPlanResult().count("5"), 1u);
}

// While key "0" is still running, a second request for it starts no search and its callback does
// not fire. pass(10) gives a late second answer time to show up.
TEST_F(RoutePlanTest, AskingAgainForARunningKeyStartsNoSecondSearch) {
    auto p = plan();
    int first = 0, second = 0;
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++first; });
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++second; });
    ASSERT_TRUE(settle([&] { return first == 1; }));
    pass(10);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(provider->requests().size(), 1u);
}

// With a place id set, the request first looks up the start annotation's own address, kept running
// by the delay of 5. The type is switched to walking during that lookup, so the search that
// follows uses the type current when the lookup ends. The result is one walking request stored
// under "4" and one address search, and the node's name is the street the lookup wrote into the
// start.
TEST_F(RoutePlanTest, TypeChangedDuringTheOwnAddressLookupSearchesTheNewType) {
    auto p = plan();
    p->setMyPlaceId(1);
    provider->addrDelay = 5;
    int answers = 0;
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++answers; });
    EXPECT_TRUE(p->startAnnotation()->searchingAddr());
    p->setSearchType(RouteSearchTypeWalking);
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    ASSERT_EQ(provider->requests().size(), 1u);
    EXPECT_EQ(provider->requests()[0].kind, MapRouteKind::Walking);
    EXPECT_EQ(p->dicHistoryPlanResult().count("4"), 1u);
    EXPECT_EQ(provider->addrSearches(), 1);
    // The lookup's answer went into the start node.
    EXPECT_FALSE(p->startAnnotation()->address().empty());
    EXPECT_EQ(provider->requests()[0].start.name,
              p->startAnnotation()->addressComponent()->streetName);
}

// The map's callout may be looking up the user's own address when a route is asked for; that
// lookup's answer never reaches the plan, so the search must not wait for it.
TEST_F(RoutePlanTest, AnOwnAddressLookupStartedElsewhereDoesNotHoldTheSearch) {
    // The lookup is started on the annotation directly, so the plan holds no callback for it. The
    // search therefore goes ahead at once with the components the start already had.
    auto p = plan();
    p->setMyPlaceId(1);
    provider->addrDelay = 5;
    int lookups = 0;
    p->startAnnotation()->updateAddrComplete([&](bool, CTolvaMapAnnotation&) { ++lookups; });
    ASSERT_TRUE(p->startAnnotation()->searchingAddr());
    int answers = 0;
    bool found = false;
    p->updateRoutePlanComplete([&](bool ok, CMapRoutePlanData&) {
        found = ok;
        ++answers;
    });
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    EXPECT_TRUE(found);
    EXPECT_EQ(provider->requests().size(), 1u);
    // The node carries the components the annotation had.
    EXPECT_EQ(provider->requests()[0].start.name, "West Road");
    // Once the outside lookup finishes and more time passes, there is still only one answer and
    // one address search.
    ASSERT_TRUE(settle([&] { return lookups == 1; }));
    pass(10);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(provider->addrSearches(), 1);
}

// While the plan's own lookup runs, a second request waits for it: one search, one answer.
TEST_F(RoutePlanTest, ASecondRequestDuringTheOwnLookupLeavesItToTheFirst) {
    auto p = plan();
    p->setMyPlaceId(1);
    provider->addrDelay = 5;
    int first = 0, second = 0;
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++first; });
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++second; });
    ASSERT_TRUE(settle([&] { return first == 1; }));
    pass(10);
    // The second callback is dropped rather than queued: it stays uncalled even after pass(10).
    EXPECT_EQ(second, 0);
    EXPECT_EQ(provider->requests().size(), 1u);
    EXPECT_EQ(provider->addrSearches(), 1);
}

// Reversing before the answer arrives makes "1" the current key. The answer for "0" is still
// stored, but no callback fires, and planResult, read under the new key, stays null.
TEST_F(RoutePlanTest, AnAnswerForAKeyNoLongerCurrentIsStoredButReportedToNobody) {
    auto p = plan();
    int answers = 0;
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++answers; });
    p->setReverse(true);
    pass(5);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(p->dicHistoryPlanResult().count("0"), 1u);
    EXPECT_EQ(p->planResult(), nullptr);
}

// Clearing the history while the walking search (key "4") runs empties the store, but that running
// search still calls back. Driving is then searched again instead of being answered from the
// store, for three requests in all: driving, walking, driving.
TEST_F(RoutePlanTest, ClearSearchesEveryKeyAgainWhileARunningOneStillAnswers) {
    auto p = plan();
    int answers = 0;
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++answers; });
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    p->setSearchType(RouteSearchTypeWalking);
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++answers; });
    p->clearHistoryPlanResult();
    EXPECT_TRUE(p->dicHistoryPlanResult().empty());
    ASSERT_TRUE(settle([&] { return answers == 2; }));  // the running walk still answers
    p->setSearchType(RouteSearchTypeDriving);
    p->updateRoutePlanComplete([&](bool, CMapRoutePlanData&) { ++answers; });
    ASSERT_TRUE(settle([&] { return answers == 3; }));
    EXPECT_EQ(provider->requests().size(), 3u);
}

// A result that comes back with no plans counts as a failure. The callback gets false, nothing is
// stored, and key "0" is no longer marked running.
TEST_F(RoutePlanTest, ResultsWithoutPlansAreNotStored) {
    auto scripted = std::make_shared<ScriptedMapSearchProvider>();
    MapSearch::setProvider(scripted);  // answers routes without plans
    auto p = plan();
    int answers = 0;
    bool found = true;
    p->updateRoutePlanComplete([&](bool ok, CMapRoutePlanData&) {
        found = ok;
        ++answers;
    });
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    EXPECT_FALSE(found);
    EXPECT_TRUE(p->dicHistoryPlanResult().empty());
    EXPECT_EQ(p->dicHistoryPlanResultState().at("0"), false);
}

// Cancelling right after the request still calls the callback once, with false, and nothing is
// stored.
TEST_F(RoutePlanTest, CancelReportsNoAndStoresNothing) {
    auto p = plan();
    int answers = 0;
    bool found = true;
    p->updateRoutePlanComplete([&](bool ok, CMapRoutePlanData&) {
        found = ok;
        ++answers;
    });
    p->cancelUpdateRoutePlan();
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    EXPECT_FALSE(found);
    EXPECT_TRUE(p->dicHistoryPlanResult().empty());
}

// A second address lookup asked for while the first runs is dropped and its callback stays
// uncalled. The first lookup fills the address and the city component and clears the searching
// flag.
TEST_F(MapsTest, SecondAddressLookupNeverCallsItsBlock) {
    auto a = std::make_shared<CTolvaMapAnnotation>();
    a->setCoordinate(kDriveFrom);
    int first = 0, second = 0;
    bool ok = false;
    a->updateAddrComplete([&](bool success, CTolvaMapAnnotation&) {
        ok = success;
        ++first;
    });
    a->updateAddrComplete([&](bool, CTolvaMapAnnotation&) { ++second; });
    ASSERT_TRUE(settle([&] { return first == 1; }));
    pass(5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(a->searchingAddr());
    EXPECT_FALSE(a->address().empty());
    EXPECT_EQ(a->addressComponent()->city, "青禾市");
}

// A failed lookup reports false and keeps the address that was set before. A cancelled lookup does
// the same and also clears the searching flag.
TEST_F(MapsTest, FailedOrCancelledLookupKeepsTheAddress) {
    auto a = std::make_shared<CTolvaMapAnnotation>();
    a->setCoordinate({23.1350, 113.2655});  // the lake: no address
    a->setAddress("kept");
    int answers = 0;
    bool ok = true;
    a->updateAddrComplete([&](bool success, CTolvaMapAnnotation&) {
        ok = success;
        ++answers;
    });
    ASSERT_TRUE(settle([&] { return answers == 1; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(a->address(), "kept");

    a->setCoordinate(kDriveFrom);
    a->updateAddrComplete([&](bool success, CTolvaMapAnnotation&) {
        ok = success;
        ++answers;
    });
    a->cancelUpdateAddr();
    ASSERT_TRUE(settle([&] { return answers == 2; }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(a->address(), "kept");
    EXPECT_FALSE(a->searchingAddr());
}

// Checks a new annotation's defaults, then what copy() carries over. Every field that was set
// comes across except extraTexts, and the address component is a separate object holding the same
// city.
TEST(MapAnnotation, NewAnnotationAndCopies) {
    CTolvaMapAnnotation a;
    EXPECT_EQ(a.title(), "未知地点");
    EXPECT_EQ(a.type(), 0);
    EXPECT_EQ(a.callOutOperation(), 0);
    ASSERT_NE(a.addressComponent(), nullptr);
    a.setCoordinate({1, 2});
    a.setType(MapAnnotationTypeStore);
    a.setAliasName("alias");
    a.setAddress("addr");
    a.addressComponent()->city = "city";
    a.setDetailTitle("detail");
    a.setCallOutOperation(5);
    a.setExtraTexts({"x", "y"});
    auto b = a.copy();
    EXPECT_EQ(b->coordinate(), a.coordinate());
    EXPECT_EQ(b->type(), MapAnnotationTypeStore);
    EXPECT_EQ(b->aliasName(), "alias");
    EXPECT_EQ(b->address(), "addr");
    EXPECT_EQ(b->detailTitle(), "detail");
    EXPECT_EQ(b->callOutOperation(), 5);
    EXPECT_TRUE(b->extraTexts().empty());
    EXPECT_EQ(b->addressComponent()->city, "city");
    EXPECT_NE(b->addressComponent(), a.addressComponent());
}

// A collected annotation made from a favourite record keeps the record itself and takes alias,
// address, coordinate and street from it. It gets the collected type, callout operation 14 and its
// own detail title.
TEST(MapAnnotation, FavouritesFromRecordsAndAnnotations) {
    auto record = std::make_shared<FavoriteAnnotationObj>();
    record->setM_title("Shop");
    record->setM_strAddress("3 Main St");
    record->setM_latitude(23.1);
    record->setM_longitude(113.2);
    record->setM_city("青禾市");
    record->setM_streetName("Main St");
    auto fav = CCollectedAnnotation::annotationWithFavObj(record);
    EXPECT_EQ(fav->favObj(), record);
    EXPECT_EQ(fav->type(), MapAnnotationTypeCollected);
    EXPECT_EQ(fav->aliasName(), "Shop");
    EXPECT_EQ(fav->address(), "3 Main St");
    EXPECT_EQ(fav->coordinate(), (CLLocationCoordinate2D{23.1, 113.2}));
    EXPECT_EQ(fav->addressComponent()->streetName, "Main St");
    EXPECT_EQ(fav->callOutOperation(), 14);
    EXPECT_EQ(fav->detailTitle(), "编辑");

    CTolvaMapAnnotation pin;
    pin.setCoordinate({23.2, 113.3});
    pin.setAliasName("Pin");
    pin.setAddress("5 Side St");
    pin.addressComponent()->district = "East";
    // Made from a plain pin, the collected annotation shares the pin's address component object
    // (the same pointer, unlike copy()). The new record gets a non-empty id, and converting the
    // same pin again gives a different id, so each conversion makes a new record.
    auto made = CCollectedAnnotation::annotationWithAnnotation(pin);
    EXPECT_EQ(made->addressComponent(), pin.addressComponent());
    EXPECT_EQ(made->favObj()->m_title(), "Pin");
    EXPECT_EQ(made->favObj()->m_district(), "East");
    EXPECT_DOUBLE_EQ(made->favObj()->m_latitude(), 23.2);
    EXPECT_FALSE(CGUID::isEmptyGUID(made->favObj()->m_annotatonid()));
    auto other = CCollectedAnnotation::tolvaAnnotationToFavObj(pin);
    EXPECT_NE(other->m_annotatonid(), made->favObj()->m_annotatonid());

    // CMapData keeps the selected annotation as given and reports no inserted annotation until one
    // is set.
    CMapData data;
    data.setCurSelectedAnnotation(made);
    EXPECT_EQ(data.curSelectedAnnotation(), made);
    EXPECT_EQ(data.insertedAnnotation(), nullptr);
}

}  // namespace
